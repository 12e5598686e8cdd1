#include "image/DocumentFile.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "image/tests/DocumentFileFixture.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST_F(DocumentFileTest, HexFileWithoutLineEndsEndsWithoutReadingItAll) {
    // An endless first line of zeros reads as a count of 0: the end of the file.
    const fs::path zeros = PathOf("zeros.hex");
    fs::create_symlink("/dev/zero", zeros);
    CHexDoc doc;
    FakePrompter prompter;
    EXPECT_TRUE(LoadDocument(doc, zeros, FindChip("PIC16F84"), prompter).IsOk());
    EXPECT_EQ(std::count(doc.Code().marks.begin(), doc.Code().marks.end(), CellMark::MarkEmpty), 2048);
}

TEST_F(DocumentFileTest, SaveReplacesThroughASymlinkAndKeepsPermissions) {
    const fs::path target = PathOf("real.hex");
    const fs::path link = PathOf("link.hex");
    WriteFile(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, link);
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    FakePrompter prompter;
    ASSERT_TRUE(SaveDocument(doc, link, prompter).IsOk());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(testing::DecodeHex(ReadFile(target)).valid);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(DocumentFileTest, SaveFollowsLinkChainsAndCreatesTheTargetOfADanglingLink) {
    fs::create_directory(PathOf("sub"));
    WriteFile(PathOf("sub/real.hex"), "old");
    fs::create_symlink("sub/real.hex", PathOf("inner"));
    fs::create_symlink("inner", PathOf("outer.hex"));  // a relative chain of two links
    fs::create_symlink("sub/new.hex", PathOf("dangling.hex"));
    const struct Case {
        const char* link;
        const char* target;
    } cases[] = {{"outer.hex", "sub/real.hex"}, {"dangling.hex", "sub/new.hex"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(ReplaceFileContent(PathOf(c.link), "content").IsOk());
        EXPECT_TRUE(fs::is_symlink(PathOf(c.link)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(PathOf(c.target))));
        EXPECT_EQ(ReadFile(PathOf(c.target)), "content");
    }
    EXPECT_TRUE(fs::is_symlink(PathOf("inner")));

    fs::create_symlink("loop.hex", PathOf("loop.hex"));
    EXPECT_EQ(ReplaceFileContent(PathOf("loop.hex"), "x").status, FileResult::Status::Failed);
    EXPECT_TRUE(fs::is_symlink(PathOf("loop.hex")));
}

TEST_F(DocumentFileTest, SaveToAFifoWritesIntoIt) {
    const fs::path fifo = PathOf("pipe.hex");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const FileResult result = ReplaceFileContent(fifo, "through the pipe");
    char received[64] = {};
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    EXPECT_TRUE(result.IsOk()) << result.message;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(std::string(received, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe");

    // Nobody reading: the save fails at once instead of waiting, and the FIFO stays.
    const FileResult unread = ReplaceFileContent(fifo, "lost");
    EXPECT_EQ(unread.status, FileResult::Status::Failed);
    EXPECT_NE(unread.message.find("pipe.hex"), std::string::npos) << unread.message;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(DocumentFileTest, SaveToACharacterDeviceWritesIntoIt) {
    // A node of its own where allowed, so that a fault here never touches the system's /dev/null.
    fs::path device = PathOf("null.hex");
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) device = "/dev/null";
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    FakePrompter prompter;
    const FileResult result = SaveDocument(doc, device, prompter);
    EXPECT_TRUE(result.IsOk()) << result.message;
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_TRUE(prompter.messages.empty());
}

}  // namespace
}  // namespace korvane
