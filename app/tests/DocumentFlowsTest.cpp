/*
 * Tests CDocumentFlows, which runs the window's file steps over the document session, device bar,
 * options, recent file list and prompter. These steps are new, open, save, Save As, reload after a
 * change on disk, and compare. It reaches the window only through the DocumentWindow interface,
 * which FakeWindow records. DocumentFlowsTest answers Yes/No questions with No.
 * ImageOwnsItsDeviceTest adds CDeviceChange, answers Yes, and reads each saved file back with
 * LoadDocument, showing that the image's own device decides what is written while the bar browses
 * another. The free rules DecideDiskChange, DroppedImageFile, RememberedFilter and FilterIndexOf
 * are checked on their own.
 */
#include "app/DocumentFlows.h"
#include "app/DeviceChange.h"
#include "image/DocumentFile.h"
#include "tests/support/Chips.h"

#include "tests/support/FakePrompter.h"
#include "tests/support/Fifo.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::TempFolder;

// The tests tell these two files apart by Code byte 1: 0x0D after loading kDemo and 0x0E after
// kOther.
constexpr const char* kDemo = ":020000000D28C9\r\n:00000001FF\r\n";
constexpr const char* kOther = ":020000000E28C8\r\n:00000001FF\r\n";

// The window as the rules see it: what they asked it to do, counted.
class FakeWindow final : public DocumentWindow {
public:
    // inUse plays a run or dialog holding the image. While it is set, the tests expect Open and
    // CompareWith to refuse and a change on disk to wait.
    bool ImageInUse() const override { return inUse; }
    // Each call records the suggested name. A saveAsPath of nullopt acts as a cancelled dialog.
    std::optional<std::filesystem::path> AskSaveAsPath(const std::string& suggested) override {
        saveAsAsked.push_back(suggested);
        return saveAsPath;
    }
    void HideDocument() override { ++hidden; }
    void ShowDocument() override { ++shown; }
    void DocumentClosed() override { ++closed; }
    void DocumentSaved() override { ++saved; }
    // Only the last path is kept. After a failed open the tests expect it empty, which shows the
    // watch was cleared.
    void WatchFile(const std::filesystem::path& path) override { watched = path; }
    void RecentFilesChanged() override { ++recentChanges; }

    bool inUse = false;
    std::optional<std::filesystem::path> saveAsPath;
    std::vector<std::string> saveAsAsked;
    int hidden = 0, shown = 0, closed = 0, saved = 0, recentChanges = 0;
    std::filesystem::path watched;
};

// The Settings bar as the saved settings fill it: Microchip's PIC16F84.
void ShowPic16F84(COptions& options, CDeviceBarModel& bar) {
    options.manufact = "Microchip";
    options.chipName = "PIC16F84";
    bar.FillDevices();
    bar.FillManufacturers();
    bar.SelectFromSettings(false, false);
}

class DocumentFlowsTest : public ::testing::Test {
protected:
    // Filling the bar leaves a message, which is cleared here so that message counts in the tests
    // start at zero.
    void SetUp() override {
        ShowPic16F84(options_, bar_);
        prompter_.messages.clear();  // the bar's own word on the port
    }
    // Only the modified flag changes; no byte does. That is enough for SaveModified to ask.
    void Edit() { session_.Document()->SetModified(); }

    TempFolder folder_;
    COptions options_;
    FakePrompter prompter_{false};  // Yes/No questions answered No
    CDocumentSession session_{options_, prompter_};
    CDeviceBarModel bar_{options_, prompter_};
    CRecentFileList recent_;
    FakeWindow window_;
    // flows_ takes references to every member above it, so it must be declared last.
    CDocumentFlows flows_{session_, bar_, options_, recent_, prompter_, window_};
};

// The order matters. A fresh image asks nothing. Cancel returns false, and No returns true without
// a save dialog. Yes on the untitled image opens Save As, suggesting Hex File1.
TEST_F(DocumentFlowsTest, SaveChangesAsksOnlyForUnsavedWorkAndFollowsTheAnswer) {
    flows_.NewImage();
    EXPECT_TRUE(flows_.SaveModified());
    EXPECT_TRUE(prompter_.questions.empty());

    Edit();
    prompter_.threeWay = Answer::Cancel;
    EXPECT_FALSE(flows_.SaveModified());
    EXPECT_EQ(prompter_.questions, std::vector<std::string>{"Save changes to Hex File1?"});
    prompter_.threeWay = Answer::No;
    EXPECT_TRUE(flows_.SaveModified());
    EXPECT_TRUE(window_.saveAsAsked.empty());

    // Yes on an untitled image is Save As; cancelling that dialog cancels the whole step.
    prompter_.threeWay = Answer::Yes;
    EXPECT_FALSE(flows_.SaveModified());
    EXPECT_EQ(window_.saveAsAsked, std::vector<std::string>{"Hex File1"});
    // With a path given, the save writes the file, puts it first in the recent list, tells the
    // window once, watches the new path and stores filterIndex 1.
    window_.saveAsPath = folder_ / "saved.hex";
    EXPECT_TRUE(flows_.SaveModified());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "saved.hex"));
    EXPECT_EQ(recent_.Files().front(), (folder_ / "saved.hex").string());
    EXPECT_EQ(window_.saved, 1);
    EXPECT_EQ(window_.watched, folder_ / "saved.hex");
    EXPECT_EQ(options_.filterIndex, 1);
}

// The modified image is asked about once. The file then becomes the session's path, the only
// recent entry and the watched path.
TEST_F(DocumentFlowsTest, OpenAsksOnceThenLoadsAndRemembersTheFile) {
    const auto file = folder_.Write("demo.hex", kDemo);
    flows_.NewImage();
    Edit();
    prompter_.threeWay = Answer::No;
    ASSERT_TRUE(flows_.Open(file));
    EXPECT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(session_.Path(), file);
    EXPECT_EQ(recent_.Files(), std::vector<std::string>{file.string()});
    EXPECT_EQ(window_.watched, file);

    // A file that no longer opens leaves the recent list.
    std::filesystem::remove(file);
    // The failed open leaves no document behind, removes the file from the recent list and clears
    // the watch.
    EXPECT_FALSE(flows_.Open(file));
    EXPECT_TRUE(recent_.Files().empty());
    EXPECT_FALSE(session_.HasDocument());
    EXPECT_TRUE(window_.watched.empty());
}

// A later start's file, a drop or a recent file while a run or a dialog has the image: refused,
// said, and the image stays; nothing is asked.
TEST_F(DocumentFlowsTest, AFileNamedWhileTheImageIsInUseIsRefused) {
    // The refusal comes as one message, before any save question. The untitled, modified image
    // stays as it was.
    const auto file = folder_.Write("demo.hex", kDemo);
    flows_.NewImage();
    Edit();
    window_.inUse = true;
    EXPECT_FALSE(flows_.Open(file));
    ASSERT_EQ(prompter_.messages.size(), 1U);
    EXPECT_NE(prompter_.messages[0].first.find("was not opened: the open image is in use"), std::string::npos);
    EXPECT_TRUE(prompter_.questions.empty());
    EXPECT_TRUE(session_.Path().empty());
    EXPECT_TRUE(session_.IsModified());
}

TEST_F(DocumentFlowsTest, FileOpenSettlesTheChangesBeforeTheChoiceAndACancelledChoiceKeepsTheImage) {
    flows_.NewImage();
    Edit();
    prompter_.threeWay = Answer::No;
    int chosen = 0;
    // The chooser is called after the save question has been answered, as its own check shows.
    // When it returns nullopt the open fails, and the image stays modified because No did not
    // discard it.
    EXPECT_FALSE(flows_.OpenChosen([&]() -> std::optional<std::filesystem::path> {
        ++chosen;
        EXPECT_EQ(prompter_.questions.size(), 1U);  // asked before the dialog
        return std::nullopt;
    }));
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(session_.IsModified());

    // Cancel on the save question ends the step before the chooser, so chosen stays at 1.
    prompter_.threeWay = Answer::Cancel;
    EXPECT_FALSE(flows_.OpenChosen([&]() -> std::optional<std::filesystem::path> {
        ++chosen;
        return std::nullopt;
    }));
    EXPECT_EQ(chosen, 1);  // no dialog after Cancel
}

struct DiskCase {
    // The fields follow DecideDiskChange's parameters in order.
    bool openFile, inUse, same, modified, reloadByItself;
    DiskChangeStep step;
};

TEST(DecideDiskChangeTest, AsksUnlessNothingIsUnsavedAndTheSettingsReloadByThemselves) {
    // No open file, or content the same as the image, gives Ignore. An image in use gives Later.
    // Otherwise the rule asks, unless nothing is unsaved and reloadByItself is set, which gives
    // Reload.
    const DiskCase cases[] = {
        {false, false, false, true, false, DiskChangeStep::Ignore},
        {true, true, false, true, false, DiskChangeStep::Later},
        {true, false, true, true, false, DiskChangeStep::Ignore},
        {true, false, false, false, false, DiskChangeStep::Ask},
        {true, false, false, true, false, DiskChangeStep::Ask},
        {true, false, false, true, true, DiskChangeStep::Ask},
        {true, false, false, false, true, DiskChangeStep::Reload},
    };
    // The five flags stream as 0 and 1 digits, which identifies the failing row.
    for (const DiskCase& c : cases)
        EXPECT_EQ(DecideDiskChange(c.openFile, c.inUse, c.same, c.modified, c.reloadByItself), c.step)
            << c.openFile << c.inUse << c.same << c.modified << c.reloadByItself;
    // The warning about losing changes is added only when the image is modified.
    EXPECT_EQ(DiskChangeQuestion("/a.hex", true), "/a.hex has changed on disk. Reload it and lose your changes?");
    EXPECT_EQ(DiskChangeQuestion("/a.hex", false), "/a.hex has changed on disk. Reload it?");
}

TEST_F(DocumentFlowsTest, AChangeOnDiskReloadsOnlyAsTheRuleSays) {
    const auto file = folder_.Write("demo.hex", kDemo);
    ASSERT_TRUE(flows_.Open(file));
    // The watch fires on content equal to what was loaded, so it is ignored like the "same" row
    // above.
    flows_.FileChanged(file);  // our own content: nothing
    EXPECT_TRUE(prompter_.questions.empty());

    folder_.Write("demo.hex", kOther);
    flows_.FileChanged(file);  // asked, answered No: the image stays
    ASSERT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(session_.Document()->Code().bytes[1], 0x0D);
    flows_.FileChanged(file);  // the same change is not asked twice
    EXPECT_EQ(prompter_.questions.size(), 1U);

    // With reloadChangedFile set and nothing unsaved, each write reloads at once with no new
    // question: first back to 0x0D, then to 0x0E.
    options_.reloadChangedFile = true;
    folder_.Write("demo.hex", kDemo);
    flows_.FileChanged(file);  // nothing unsaved: at once
    EXPECT_EQ(prompter_.questions.size(), 1U);
    EXPECT_EQ(session_.Document()->Code().bytes[1], 0x0D);
    folder_.Write("demo.hex", kOther);
    flows_.FileChanged(file);
    EXPECT_EQ(session_.Document()->Code().bytes[1], 0x0E);

    // While a run has the image the change waits for its end, and is asked about then.
    Edit();
    window_.inUse = true;
    folder_.Write("demo.hex", kDemo);
    flows_.FileChanged(file);
    EXPECT_EQ(prompter_.questions.size(), 1U);
    window_.inUse = false;
    flows_.RunEnded();
    ASSERT_EQ(prompter_.questions.size(), 2U);
    EXPECT_EQ(prompter_.questions[1], file.string() + " has changed on disk. Reload it and lose your changes?");
    flows_.RunEnded();
    EXPECT_EQ(prompter_.questions.size(), 2U);
}

TEST(DroppedImageFileTest, OneLocalHexOrBinFile) {
    using Paths = std::vector<std::string>;
    // Exactly one path is accepted, and its .hex or .bin ending is matched regardless of case.
    // Refused are an empty list, an empty path, another ending, .hex.bak, a bare name hex, and two
    // files at once.
    EXPECT_EQ(DroppedImageFile(Paths{"/a/demo.hex"}), "/a/demo.hex");
    EXPECT_EQ(DroppedImageFile(Paths{"/a/DEMO.BIN"}), "/a/DEMO.BIN");
    for (const Paths& refused : {Paths{}, Paths{""}, Paths{"/a/demo.txt"}, Paths{"/a/demo.hex.bak"}, Paths{"/a/hex"},
                                 Paths{"/a/one.hex", "/a/two.hex"}})
        EXPECT_FALSE(DroppedImageFile(refused).has_value()) << (refused.empty() ? "" : refused.front());
}

// The window's own wiring of the bar, the device-change rule and the flows, with Yes answered to
// every Yes/No question ("Do you want to overwrite existing file?"). What a save writes is read
// back for the image's device.
class ImageOwnsItsDeviceTest : public ::testing::Test {
protected:
    // The ASSERTs here stop a test before its body when the file does not open or is not read for
    // the bar's starting device.
    void SetUp() override {
        ShowPic16F84(options_, bar_);
        prompter_.messages.clear();  // the bar's own word on the port
        file_ = folder_.Write("demo.hex", std::string(":020000000D28C9\r\n") + ":02400E00F13F80\r\n" +
                                              ":024200005A0062\r\n:00000001FF\r\n");
        ASSERT_TRUE(flows_.Open(file_));
        ASSERT_EQ(Image().GetDeviceName(), "PIC16F84");
    }
    CHexDoc& Image() { return *session_.Document(); }
    // Word 1 of Code typed in, as the hex view does it.
    void EditCodeWord1() {
        // Both bytes of word 1 are marked defined along with the value, so the read-back compares
        // marks as well as bytes.
        Image().Code().bytes[3] = 0x30;
        Image().Code().marks[2] = Image().Code().marks[3] = CellMark::MarkDefined;
        Image().SetModified();
    }
    // The refill is applied right after the bar's pick, as the window does, with Save as the
    // device change's save step.
    void PickManufacturer(const char* maker) {
        bar_.PickManufacturer(bar_.ManufacturerList().IndexOf(maker));
        change_.Apply(DeviceChangeCause::Refill, [this] { return flows_.Save(); });
    }
    DeviceChangeResult Pick(const char* device) {
        bar_.PickDevice(bar_.Devices().IndexOf(device));
        return change_.Apply(DeviceChangeCause::Pick, [this] { return flows_.Save(); });
    }
    // The file as korvanectl dump --chip PIC16F84 reads it: equal to the image, cell by cell.
    void ExpectFileHolds(const CHexDoc& expected) {
        // The file is read for a fixed device, whatever the bar shows. A load failure reports the
        // quiet prompter's first message, and each memory in kMemoryOrder is compared by bytes and
        // marks, labelled by MemoryKey.
        CHexDoc back;
        FakePrompter quiet;
        ASSERT_TRUE(LoadDocument(back, file_, &testing::Chip("PIC16F84"), quiet).IsOk())
            << (quiet.messages.empty() ? "" : quiet.messages[0].first);
        for (MemoryType type : kMemoryOrder) {
            EXPECT_EQ(back.Memory(type).bytes, expected.Memory(type).bytes) << MemoryKey(type);
            EXPECT_EQ(back.Memory(type).marks, expected.Memory(type).marks) << MemoryKey(type);
        }
    }

    TempFolder folder_;
    std::filesystem::path file_;
    COptions options_;
    FakePrompter prompter_{true};
    CDocumentSession session_{options_, prompter_};
    CDeviceBarModel bar_{options_, prompter_};
    CRecentFileList recent_;
    FakeWindow window_;
    CDocumentFlows flows_{session_, bar_, options_, recent_, prompter_, window_};
    // change_ shares the session, bar and prompter with flows_, so Pick's Yes path saves through
    // the same flows.
    CDeviceChange change_{session_, bar_, prompter_};
};

// The bar now shows a device of another maker, yet Save writes the image's own layout.
TEST_F(ImageOwnsItsDeviceTest, SaveAndSaveAsAfterBrowsingTheMakersWriteTheImagesOwnLayout) {
    PickManufacturer("Atmel");
    ASSERT_EQ(bar_.GetSelectedDevice(), "AT24C01");
    EditCodeWord1();
    ASSERT_TRUE(flows_.Save());
    ExpectFileHolds(Image());

    // file_ is moved first so that ExpectFileHolds reads the new copy.
    file_ = folder_ / "copy.hex";
    window_.saveAsPath = file_;
    ASSERT_TRUE(flows_.SaveAs());
    ExpectFileHolds(Image());
}

TEST_F(ImageOwnsItsDeviceTest, YesToTheDeviceChangeSavesTheImageWholeThenMovesIt) {
    EditCodeWord1();
    // The image is copied before the change so the saved file can be compared with it after the
    // layout has dropped Code.
    const CHexDoc before = Image();
    PickManufacturer("[All]");
    prompter_.threeWay = Answer::Yes;
    EXPECT_EQ(Pick("24LC16B"), DeviceChangeResult::LaidOut);
    ASSERT_EQ(prompter_.questions.size(), 2U);  // the device change, then the overwrite
    ExpectFileHolds(before);
    EXPECT_EQ(Image().GetDeviceName(), "24LC16B");
    EXPECT_FALSE(Image().Code().IsPresent());
}

// Cancel keeps the edited word and both devices. No then lays out without saving: the session
// stays modified and the file on disk is byte for byte unchanged.
TEST_F(ImageOwnsItsDeviceTest, NoMovesTheImageUnsavedAndCancelKeepsImageAndBar) {
    EditCodeWord1();
    const std::string onDisk = TempFolder::Read(file_);
    PickManufacturer("[All]");
    prompter_.threeWay = Answer::Cancel;
    EXPECT_EQ(Pick("24LC16B"), DeviceChangeResult::Kept);
    EXPECT_EQ(bar_.GetSelectedDevice(), "PIC16F84");
    EXPECT_EQ(Image().GetDeviceName(), "PIC16F84");
    EXPECT_EQ(Image().Code().bytes[3], 0x30);

    prompter_.threeWay = Answer::No;
    EXPECT_EQ(Pick("24LC16B"), DeviceChangeResult::LaidOut);
    EXPECT_EQ(Image().GetDeviceName(), "24LC16B");
    EXPECT_TRUE(session_.IsModified());
    EXPECT_EQ(TempFolder::Read(file_), onDisk);
}

// The reload reads the new file for the image's device, while the bar keeps browsing the other
// maker.
TEST_F(ImageOwnsItsDeviceTest, ReloadAndTheChangeOnDiskReadTheFileForTheImagesDevice) {
    PickManufacturer("Atmel");
    folder_.Write("demo.hex", std::string(kOther));
    options_.reloadChangedFile = true;
    flows_.FileChanged(file_);
    EXPECT_EQ(Image().GetDeviceName(), "PIC16F84");
    EXPECT_EQ(Image().Code().bytes[1], 0x0E);  // the new file's first word, 0x280E, in Code
    EXPECT_EQ(bar_.GetSelectedDevice(), "AT24C01");  // the bar still browses
}

// The opened binary image has no device. Save As to a hex file gives it the bar's device. Reading
// the file back shows only the two written bytes marked defined, with byte 2 marked empty.
TEST_F(ImageOwnsItsDeviceTest, ABinaryImageSavedAsHexTakesTheBarsDeviceAndKeepsIt) {
    const auto binary = folder_.Write("dump.bin", std::string("\x11\x22", 2));
    ASSERT_TRUE(flows_.Open(binary));
    ASSERT_EQ(Image().Device(), nullptr);
    file_ = folder_ / "dump.hex";
    window_.saveAsPath = file_;
    ASSERT_TRUE(flows_.SaveAs());
    EXPECT_EQ(Image().GetDeviceName(), "PIC16F84");
    CHexDoc back;
    FakePrompter quiet;
    ASSERT_TRUE(LoadDocument(back, file_, &testing::Chip("PIC16F84"), quiet).IsOk());
    EXPECT_EQ(back.Data().bytes[0], 0x11);
    EXPECT_EQ(back.Data().bytes[1], 0x22);
    EXPECT_EQ(back.Data().marks[1], CellMark::MarkDefined);
    EXPECT_EQ(back.Data().marks[2], CellMark::MarkEmpty);
}

// The refusal comes back as a result that marked nothing, carrying an error line. Code's marks are
// unchanged.
TEST_F(ImageOwnsItsDeviceTest, CompareDuringARunSaysWhyAndMarksNothing) {
    const auto other = folder_.Write("other.hex", std::string(kOther));
    const std::vector<CellMark> marks = Image().Code().marks;
    window_.inUse = true;
    const auto refused = flows_.CompareWith(other);
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->marked);
    EXPECT_EQ(refused->line.level, MsgError);
    EXPECT_NE(refused->line.text.find("was not compared: a board operation is using the image"), std::string::npos);
    EXPECT_EQ(Image().Code().marks, marks);

    // Once the image is free, the compare marks cells, and the first Code cell comes out
    // mismatched.
    window_.inUse = false;
    const auto compared = flows_.CompareWith(other);
    ASSERT_TRUE(compared.has_value());
    EXPECT_TRUE(compared->marked);
    EXPECT_EQ(Image().Code().marks[0], CellMark::MarkMismatch);
}

TEST_F(ImageOwnsItsDeviceTest, NewWithoutADeviceInTheBarSaysWhyAndKeepsTheImage) {
    // Picking index -1 leaves the bar without a chip. NewImage then returns nullptr with one
    // message, and the session keeps its open file.
    bar_.PickManufacturer(bar_.ManufacturerList().IndexOf("Atmel"));
    bar_.PickDevice(-1);
    ASSERT_EQ(bar_.SelectedChip(), nullptr);
    EXPECT_EQ(flows_.NewImage(), nullptr);
    ASSERT_EQ(prompter_.messages.size(), 1U);
    EXPECT_NE(prompter_.messages[0].first.find("choose one in the Settings bar"), std::string::npos);
    EXPECT_EQ(session_.Path(), file_);
}

// A FIFO put in the open file's place is never waited on: the image stays as it was.
TEST_F(ImageOwnsItsDeviceTest, AFifoInTheOpenFilesPlaceIsNotReadAndTheImageStays) {
    // Opening a FIFO for reading blocks until a writer opens it, so any read here would stall the
    // test. The Code bytes are copied first to show the image is untouched.
    std::filesystem::remove(file_);
    const testing::Fifo fifo(file_);
    ASSERT_TRUE(fifo.Made());
    const std::vector<std::uint8_t> code = Image().Code().bytes;
    flows_.FileChanged(file_);
    EXPECT_EQ(Image().Code().bytes, code);
    EXPECT_TRUE(prompter_.questions.empty());
}

// RememberedFilter turns a 1-based stored index into the dialog's 0-based filter only when it lies
// in 1..count, and otherwise gives nullopt. FilterIndexOf adds one, so no selection (-1) stores 0.
TEST(FileDialogFilterTest, TheRememberedFilterIsSelectedWhenItNamesOne) {
    EXPECT_EQ(RememberedFilter(1, 2), std::optional<int>(0));
    EXPECT_EQ(RememberedFilter(2, 2), std::optional<int>(1));
    EXPECT_EQ(RememberedFilter(3, 2), std::nullopt);
    EXPECT_EQ(RememberedFilter(0, 2), std::nullopt);
    EXPECT_EQ(RememberedFilter(-4, 2), std::nullopt);
    EXPECT_EQ(FilterIndexOf(1), 2);
    EXPECT_EQ(FilterIndexOf(-1), 0);
}

}  // namespace
}  // namespace korvane
