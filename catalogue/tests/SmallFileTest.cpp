/*
 * Tests ReadSmallFile and CheckSmallFilePath against a temporary folder holding a ten-byte file, a
 * FIFO, a subfolder and a symlink to the file. Regular files, including those reached through a
 * link, are read up to an inclusive size limit, and a missing file gets its own status. FIFOs,
 * character devices and folders are refused with an error naming their kind, and the output text
 * is left as it was. The path check returns the same message, and "" for regular files and for
 * names that do not exist.
 */
#include "catalogue/SmallFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class SmallFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder. "ten" holds exactly 10 bytes, so a limit of 10 passes and 9
    // fails. Opening the FIFO for reading with no writer would block.
    SmallFileTest() {
        folder_.Write("ten", "0123456789");
        ::mkfifo((folder_ / "fifo").c_str(), 0600);
        fs::create_directory(folder_ / "folder");
        fs::create_symlink(folder_ / "ten", folder_ / "link");
    }
    std::string In(const char* name) const { return (folder_ / name).string(); }

    testing::TempFolder folder_;
};

TEST_F(SmallFileTest, ReadsRegularFilesUpToTheLimitAndTellsAMissingOne) {
    std::string text, error;
    // The link resolves to "ten", so the size is that of the target: 10 bytes at a limit of 10 is
    // Ok, which shows the limit is inclusive.
    EXPECT_EQ(ReadSmallFile(In("link"), 10, text, error), SmallFileStatus::Ok);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(ReadSmallFile(In("missing"), 10, text, error), SmallFileStatus::Missing);
    // Ten bytes against a limit of 9 fail, and the message names both the path and the limit.
    EXPECT_EQ(ReadSmallFile(In("ten"), 9, text, error), SmallFileStatus::Failed);
    EXPECT_EQ(error, In("ten") + " is larger than 9 bytes");
}

// None of these may block or be read without end: each is refused at once.
TEST_F(SmallFileTest, SpecialFilesAreRefusedUnread) {
    struct Case { std::string path; const char* kind; };
    for (const Case& c : {Case{In("fifo"), "a FIFO"}, Case{"/dev/zero", "a character device"},
                          Case{In("folder"), "a folder"}}) {
        std::string text = "untouched", error;
        // With a 1 MiB limit, the refusal has to come from the file's kind and not its size;
        // /dev/zero would otherwise yield bytes without end.
        EXPECT_EQ(ReadSmallFile(c.path, 1 << 20, text, error), SmallFileStatus::Failed) << c.path;
        EXPECT_EQ(error, c.path + " is " + c.kind + ", not a regular file");
        // A refused read leaves the caller's text unchanged.
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(CheckSmallFilePath(c.path), error);
    }
}

TEST_F(SmallFileTest, PathCheckAcceptsRegularFilesThroughLinksAndNamesNotYetMade) {
    // A name that does not exist passes the path check, although ReadSmallFile reports it as
    // Missing.
    for (const char* name : {"ten", "link", "missing"}) EXPECT_EQ(CheckSmallFilePath(In(name)), "") << name;
    EXPECT_EQ(CheckSmallFilePath("/dev/full"), "/dev/full is a character device, not a regular file");
    // The path fails because one of its components is a regular file, not a folder.
    EXPECT_NE(CheckSmallFilePath(In("ten/below")), "");  // a regular file is no folder
}

}  // namespace
}  // namespace korvane
