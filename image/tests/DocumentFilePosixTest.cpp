/*
 * Checks the POSIX side of loading and saving document files. Loads refuse FIFOs and character
 * devices, even behind a symlink, and turn a failing read into a failed result. Saves write to the
 * file a link or chain of links points to while keeping the links and the target's permissions,
 * create a dangling link's target, and fail on a link loop. A FIFO or character device is written
 * into rather than replaced.
 */
#include "image/DocumentFile.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "image/tests/DocumentFileFixture.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/Fifo.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A FIFO that no program writes to would hold the open for ever, a device may never end: each
// is refused before it is opened, through a link too, and said so.
TEST_F(DocumentFileTest, FilesThatCannotBeReadFailTheLoadSayingWhy) {
    const testing::Fifo fifo(PathOf("pipe.hex"));
    ASSERT_TRUE(fifo.Made());
    // One .hex and one .bin name for the same device, so the refusal holds whichever reader the
    // extension would choose.
    fs::create_symlink("/dev/zero", PathOf("zeros.hex"));
    fs::create_symlink("/dev/zero", PathOf("zeros.bin"));
    const std::pair<fs::path, const char*> cases[] = {{fifo.Path(), "a FIFO"},
                                                      {PathOf("zeros.hex"), "a character device"},
                                                      {PathOf("zeros.bin"), "a character device"}};
    for (const auto& [path, kind] : cases) {
        CHexDoc doc;
        FakePrompter prompter;
        const FileResult result = LoadDocument(doc, path, FindChip("PIC16F84"), prompter);
        EXPECT_EQ(result.status, FileResult::Status::Failed) << path;
        // The message names the path as given, the link rather than /dev/zero, and says what kind
        // of file was found.
        EXPECT_EQ(result.message, path.string() + " is " + kind + ", not a regular file.");
        ASSERT_EQ(prompter.messages.size(), 1U);
        // The error is shown exactly once through the prompter, with the same text the result
        // carries.
        EXPECT_EQ(prompter.messages[0], std::make_pair(result.message, MessageIcon::Error));
        // A refused file allocates no memory in the image.
        EXPECT_FALSE(doc.Code().IsPresent() || doc.Data().IsPresent());
    }

    // A regular file whose read fails (the start of this process's memory is never mapped) is
    // a failed load, never an exception out of the reader.
    fs::create_symlink("/proc/self/mem", PathOf("mem.hex"));
    CHexDoc doc;
    FakePrompter prompter;
    const FileResult failed = LoadDocument(doc, PathOf("mem.hex"), FindChip("PIC16F84"), prompter);
    EXPECT_EQ(failed.status, FileResult::Status::Failed);
    // The reason after the path is the system's text for the failed read.
    EXPECT_EQ(failed.message, "Cannot read " + PathOf("mem.hex").string() + ": Input/output error.");
}

TEST_F(DocumentFileTest, SaveReplacesThroughASymlinkAndKeepsPermissions) {
    const fs::path target = PathOf("real.hex");
    const fs::path link = PathOf("link.hex");
    WriteFile(target, "old");
    // Read and write for the owner, read for the group: the check below compares the target
    // against exactly these.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, link);
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    FakePrompter prompter;
    ASSERT_TRUE(SaveDocument(doc, link, prompter).IsOk());
    // The save writes through the link: the link itself is not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(testing::DecodeHex(ReadFile(target)).valid);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The two entries are the target and the link.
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
        // Relative link targets resolve against the link's own folder: outer.hex leads through
        // inner to sub/real.hex.
        ASSERT_TRUE(ReplaceFileContent(PathOf(c.link), "content").IsOk());
        EXPECT_TRUE(fs::is_symlink(PathOf(c.link)));
        // symlink_status, so the target is found to be a regular file and not one more link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(PathOf(c.target))));
        EXPECT_EQ(ReadFile(PathOf(c.target)), "content");
    }
    // The middle link of the chain is kept as well.
    EXPECT_TRUE(fs::is_symlink(PathOf("inner")));

    fs::create_symlink("loop.hex", PathOf("loop.hex"));
    // A link to itself never resolves, so the replace fails rather than loop, and the link is left
    // in place.
    EXPECT_EQ(ReplaceFileContent(PathOf("loop.hex"), "x").status, FileResult::Status::Failed);
    EXPECT_TRUE(fs::is_symlink(PathOf("loop.hex")));
}

TEST_F(DocumentFileTest, SaveToAFifoWritesIntoIt) {
    const fs::path fifo = PathOf("pipe.hex");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader opens without blocking, so the test need not wait for a writer; with it open, the
    // save can open the FIFO for writing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const FileResult result = ReplaceFileContent(fifo, "through the pipe");
    char received[64] = {};
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    EXPECT_TRUE(result.IsOk()) << result.message;
    EXPECT_TRUE(fs::is_fifo(fifo));
    // read may return -1; that is taken as nothing received.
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
    // Where the node cannot be made, the test falls back to the system's null device.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) device = "/dev/null";
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    FakePrompter prompter;
    const FileResult result = SaveDocument(doc, device, prompter);
    EXPECT_TRUE(result.IsOk()) << result.message;
    // The node is still a character device afterwards, and no message was shown.
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_TRUE(prompter.messages.empty());
}

}  // namespace
}  // namespace korvane
