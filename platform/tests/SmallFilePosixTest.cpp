#include "platform/SmallFile.h"

#include "platform/tests/SmallFileFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korvane::platform {
namespace {

namespace fs = std::filesystem;

class SmallFilePosixTest : public SmallFileTest {
protected:
    SmallFilePosixTest() {
        ::mkfifo((folder_ / "fifo").c_str(), 0600);
        fs::create_symlink(folder_ / "ten", folder_ / "link");
    }
};

TEST_F(SmallFilePosixTest, ReadsThroughALink) {
    std::string text, error;
    EXPECT_EQ(ReadSmallFile(In("link"), 10, text, error), SmallFileStatus::Ok);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(CheckSmallFilePath(In("link")), "");
}

// Windows calls a name below a file merely missing; Linux says what is wrong with it.
TEST_F(SmallFilePosixTest, ANameBelowAFileIsRefused) {
    EXPECT_EQ(CheckSmallFilePath(In("ten/below")), In("ten/below") + ": Not a directory");
}

// None of these may block or be read without end: each is refused at once.
TEST_F(SmallFilePosixTest, SpecialFilesAreRefusedUnread) {
    struct Case { std::string path; const char* kind; };
    for (const Case& c : {Case{In("fifo"), "a FIFO"}, Case{"/dev/zero", "a character device"}}) {
        std::string text = "untouched", error;
        EXPECT_EQ(ReadSmallFile(c.path, 1 << 20, text, error), SmallFileStatus::NotRegular) << c.path;
        EXPECT_EQ(error, c.path + " is " + c.kind + ", not a regular file");
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(CheckSmallFilePath(c.path), error);
    }
    EXPECT_EQ(CheckSmallFilePath("/dev/full"), "/dev/full is a character device, not a regular file");
}

}  // namespace
}  // namespace korvane::platform
