/*
 * Exercises CDocumentSession through its public calls: making blank images, opening and saving
 * files, laying an image out for another device, and ending a device run. It also checks the
 * ordering rules of CRecentFileList. Each test builds a session over the fixture's options and one
 * of two FakePrompters, so every Yes/No answer is fixed in advance and the questions and messages
 * are recorded for checking. Files live in a TempFolder, and options_.lastDir is read back after
 * Open to see which folder was remembered. Inside a test the order of calls matters, since each
 * step works on the image the step before it left.
 */
#include "app/DocumentSession.h"
#include "app/RecentFileList.h"
#include "catalogue/DeviceTable.h"
#include "tests/support/Chips.h"

#include "tests/support/FakePrompter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::TempFolder;

// Both prompters belong to the fixture; a test passes the one whose answer it needs and afterwards
// reads the questions and messages that prompter recorded.
class DocumentSessionTest : public ::testing::Test {
protected:
    TempFolder folder_;
    COptions options_;
    FakePrompter no_{false};
    FakePrompter yes_{true};
};

TEST_F(DocumentSessionTest, NewImagesAreBlankAndNumbered) {
    CDocumentSession session(options_, yes_);
    // New returns the image it made, laid out for the chip given; the second New below is expected
    // to be numbered 2.
    CHexDoc& first = session.New(testing::Chip("PIC16F84"));
    EXPECT_EQ(first.GetDeviceName(), "PIC16F84");
    EXPECT_EQ(first.Code().Size(), 2048U);
    EXPECT_EQ(first.Code().bytes[0], 0x3F);
    EXPECT_EQ(session.Name(), "Hex File1");
    session.New(testing::Chip("24LC256"));
    EXPECT_EQ(session.ShortName(), "Hex File2");
    EXPECT_TRUE(session.Path().empty());
}

TEST_F(DocumentSessionTest, OpenRemembersTheFolderAndNamesTheImageByItsPath) {
    const auto file = folder_.Write("image.hex", ":020000000D28C9\r\n:00000001FF\r\n");
    CDocumentSession session(options_, yes_);
    ASSERT_TRUE(session.Open(file, FindChip("PIC16F84")).IsOk());
    EXPECT_EQ(session.Document()->Code().bytes[0], 0x28);
    EXPECT_EQ(session.Document()->Code().bytes[1], 0x0D);
    EXPECT_EQ(session.Name(), file.string());
    EXPECT_EQ(session.ShortName(), "image.hex");
    // lastDir is expected to be the folder of the opened file with a trailing slash.
    EXPECT_EQ(options_.lastDir, folder_.Path().string() + "/");
}

TEST_F(DocumentSessionTest, AFailedOpenLeavesNoImage) {
    const auto file = folder_.Write("broken.hex", ":020000000D2800\r\n");
    CDocumentSession session(options_, yes_);
    session.New(testing::Chip("PIC16F84"));
    // broken.hex holds content the reader refuses; the image made by New just before must not
    // survive the failed open.
    EXPECT_FALSE(session.Open(file, FindChip("PIC16F84")).IsOk());
    EXPECT_FALSE(session.HasDocument());
    EXPECT_EQ(yes_.messages.size(), 1U);  // the reader's own message, once
    // Even a failed open records its folder in lastDir.
    EXPECT_EQ(options_.lastDir, folder_.Path().string() + "/");
}

TEST_F(DocumentSessionTest, SavingOverAnExistingFileAsksOnlyWhenTheImageHasAPath) {
    const auto target = folder_.Write("old.hex", "old content");
    CDocumentSession untitled(options_, no_);
    untitled.New(testing::Chip("PIC16F84"));
    ASSERT_TRUE(untitled.Save(target).IsOk());  // untitled: the file dialog asked already
    EXPECT_TRUE(no_.questions.empty());
    EXPECT_EQ(untitled.Path(), target);

    // Now it has a path: the question comes, and No leaves the file as it was.
    const auto other = folder_.Write("other.hex", "keep me");
    // Refused is not a write error: as the next checks show, both the file on disk and the
    // session's path stay as they were.
    EXPECT_EQ(untitled.Save(other).status, FileResult::Status::Refused);
    EXPECT_EQ(no_.questions, std::vector<std::string>{"Do you want to overwrite existing file?"});
    EXPECT_EQ(TempFolder::Read(other), "keep me");
    EXPECT_EQ(untitled.Path(), target);

    CDocumentSession session(options_, yes_);
    ASSERT_TRUE(session.Open(target, FindChip("PIC16F84")).IsOk());
    ASSERT_TRUE(session.Save(other).IsOk());
    // After a successful Save the written file matches the one opened, and the session then names
    // itself after the new path.
    EXPECT_EQ(TempFolder::Read(other), TempFolder::Read(target));
    EXPECT_EQ(session.ShortName(), "other.hex");
}

// A pick of the device the image is laid out for changes nothing; another one lays it out
// again and keeps it modified when it was.
TEST_F(DocumentSessionTest, APickLaysTheImageOutForAnotherDeviceOnly) {
    CDocumentSession session(options_, yes_);
    EXPECT_FALSE(session.LayOutFor(testing::Chip("PIC16F84")));  // no image
    session.New(testing::Chip("PIC16F84"));
    EXPECT_FALSE(session.LayOutFor(testing::Chip("PIC16F84")));
    session.Document()->SetModified();
    // A true result means the image was laid out again; the modified flag set just before must
    // survive it.
    EXPECT_TRUE(session.LayOutFor(testing::Chip("PIC16F877")));
    EXPECT_EQ(session.Document()->GetDeviceName(), "PIC16F877");
    EXPECT_EQ(session.Document()->Code().Size(), 16384U);
    EXPECT_TRUE(session.IsModified());

    // A binary image is laid out for no device: any pick lays it out.
    const auto file = folder_.Write("image.bin", std::string(8, '\x11'));
    ASSERT_TRUE(session.Open(file, FindChip("PIC16F84")).IsOk());
    // The .bin image has no device, so even the chip it was opened with counts as another one and
    // a layout happens.
    EXPECT_TRUE(session.LayOutFor(testing::Chip("PIC16F84")));
    EXPECT_EQ(session.Document()->Code().Size(), 2048U);
}

TEST_F(DocumentSessionTest, TheEndOfARunThatReadNewValuesModifiesTheImage) {
    CDocumentSession session(options_, yes_);
    EXPECT_FALSE(session.RunEnded());  // no image
    session.New(testing::Chip("PIC16F84"));
    // A run that leaves the code unchanged makes RunEnded return false and leaves the image
    // unmodified; the second run changes byte 6, so it reports a change.
    session.Document()->BeginDeviceRead();
    EXPECT_FALSE(session.RunEnded());
    EXPECT_FALSE(session.IsModified());
    session.Document()->BeginDeviceRead();
    session.Document()->Code().bytes[6] = 0x28;
    EXPECT_TRUE(session.RunEnded());
    EXPECT_TRUE(session.IsModified());
}

// Add moves an entry that is already listed to the front instead of repeating it. The ten further
// adds make twelve entries, and only the eight newest stay: /a, /b, /f0 and /f1 drop out, leaving
// /f9 first and /f2 last. Remove drops one entry, and adding an empty path is ignored.
TEST(RecentFileListTest, NewestFirstEachOnceAtMostEight) {
    CRecentFileList list({"/b", "/a"});
    list.Add("/a");
    EXPECT_EQ(list.Files(), (std::vector<std::string>{"/a", "/b"}));
    for (int n = 0; n < 10; ++n) list.Add("/f" + std::to_string(n));
    ASSERT_EQ(list.Files().size(), 8U);
    EXPECT_EQ(list.Files().front(), "/f9");
    EXPECT_EQ(list.Files().back(), "/f2");
    list.Remove("/f5");
    EXPECT_EQ(list.Files().size(), 7U);
    list.Add("");
    EXPECT_EQ(list.Files().size(), 7U);
}

}  // namespace
}  // namespace korvane
