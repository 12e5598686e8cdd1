/*
 * Tests ReadSmallFile and CheckSmallFilePath on every system, using the fixture's ten-byte file
 * and its subfolder.
 */
#include "platform/SmallFile.h"

#include "platform/tests/SmallFileFixture.h"

#include <gtest/gtest.h>

namespace korvane::platform {
namespace {

TEST_F(SmallFileTest, ReadsRegularFilesUpToTheLimitAndTellsAMissingOne) {
    std::string text, error;
    // A limit equal to the file's size is still accepted. One byte less gives TooLarge, with an
    // error that names the path.
    EXPECT_EQ(ReadSmallFile(In("ten"), 10, text, error), SmallFileStatus::Ok);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(ReadSmallFile(In("missing"), 10, text, error), SmallFileStatus::Missing);
    EXPECT_EQ(ReadSmallFile(In("ten"), 9, text, error), SmallFileStatus::TooLarge);
    EXPECT_EQ(error, In("ten") + " is larger than 9 bytes");
}

// A refused folder leaves the output text unchanged, and CheckSmallFilePath gives the same message
// as the failed read.
TEST_F(SmallFileTest, AFolderIsRefusedUnread) {
    std::string text = "untouched", error;
    EXPECT_EQ(ReadSmallFile(In("folder"), 1 << 20, text, error), SmallFileStatus::NotRegular);
    EXPECT_EQ(error, In("folder") + " is a folder, not a regular file");
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(CheckSmallFilePath(In("folder")), error);
}

// A name that does not exist yet passes the check, so a path can be checked before its file is
// written.
TEST_F(SmallFileTest, PathCheckAcceptsRegularFilesAndNamesNotYetMade) {
    for (const char* name : {"ten", "missing"}) EXPECT_EQ(CheckSmallFilePath(In(name)), "") << name;
}

}  // namespace
}  // namespace korvane::platform
