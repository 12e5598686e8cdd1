#include "platform/SmallFile.h"

#include "platform/tests/SmallFileFixture.h"
#include "platform/FilePath.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvane::platform {
namespace {

// NUL opens like a file and reads nothing forever; it is refused before any read.
TEST_F(SmallFileTest, TheNullDeviceIsRefusedUnread) {
    std::string text = "untouched", error;
    EXPECT_EQ(ReadSmallFile("NUL", 1 << 20, text, error), SmallFileStatus::NotRegular);
    EXPECT_EQ(error, "NUL is a character device, not a regular file");
    EXPECT_EQ(text, "untouched");
}

// The program's names are UTF-8; the file on disk has the UTF-16 name Windows shows.
TEST_F(SmallFileTest, ReadsANameBeyondAscii) {
    std::ofstream(folder_.Path() / L"\u00e9t\u00e9", std::ios::binary) << "summer";
    const std::string name = Utf8Of(folder_.Path()) + "\\\xc3\xa9t\xc3\xa9";
    std::string text, error;
    EXPECT_EQ(ReadSmallFile(name, 10, text, error), SmallFileStatus::Ok) << error;
    EXPECT_EQ(text, "summer");
    EXPECT_EQ(CheckSmallFilePath(name), "");
}

}  // namespace
}  // namespace korvane::platform
