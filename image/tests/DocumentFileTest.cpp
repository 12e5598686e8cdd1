/*
 * Tests the platform-independent loading and saving of document files. A .hex extension, judged by
 * the text after the last dot in any case, picks the Intel HEX reader laid out for the given
 * device. Any other name loads as a data-only binary image, cut at 65536 bytes when the prompter
 * agrees. Saves choose the format by the same rule and clear the attached views' change flags only
 * on success. Each result carries the bytes read or written, so a caller need not read the file
 * again.
 */
#include "image/DocumentFile.h"
#include "catalogue/DeviceTable.h"
#include "image/MemoryView.h"
#include "tests/support/Chips.h"

#include "image/tests/DocumentFileFixture.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST(DocumentFileName, HexIsChosenByTheTextAfterTheLastDotInAnyCase) {
    struct Case { const char* path; bool hex; };
    // A dot inside a folder name or an empty extension does not count, and the extension must be
    // exactly hex: .hexx and .hex.bak are not.
    for (const Case& c : {Case{"fw.hex", true}, Case{"FW.HEX", true}, Case{"/a/b.c/fw.Hex", true},
                          Case{"firmware", false}, Case{"fw.hex.bak", false}, Case{"fw.hexx", false},
                          Case{"fw.bin", false}, Case{"dir.hex/fw", false}, Case{"fw.", false}}) {
        EXPECT_EQ(IsHexFileName(c.path), c.hex) << c.path;
    }
}

TEST_F(DocumentFileTest, LoadsHexByExtensionForTheDevice) {
    const fs::path path = PathOf("FIRMWARE.HEX");
    // One data record at address 0 holding 8C 28, then the end-of-file record, with CR LF line
    // ends.
    WriteFile(path, testing::Record(0, 0, {0x8C, 0x28}) + "\r\n:00000001FF\r\n");
    CHexDoc doc;
    FakePrompter prompter;
    ASSERT_TRUE(LoadDocument(doc, path, FindChip("PIC16F84"), prompter).IsOk());
    // The record's bytes come out swapped: the file holds the word 0x288C low byte first, the code
    // memory holds it high byte first, 28 then 8C.
    EXPECT_EQ(doc.Code().bytes[0], 0x28);
    EXPECT_EQ(doc.Code().bytes[1], 0x8C);
    // Data memory is laid out at the device's 64 bytes though the file held no data.
    EXPECT_EQ(doc.Data().Size(), 64U);
}

TEST_F(DocumentFileTest, LoadsOtherFilesAsADataOnlyBinaryImage) {
    const fs::path path = PathOf("eeprom.hex.bak");
    WriteFile(path, std::string("\x01\x02\x03", 3));
    CHexDoc doc;
    // The image already has a device; the binary load keeps it and ignores the PIC16F84 passed in.
    doc.SetDevice(FindChip("24LC256"));
    FakePrompter prompter;
    ASSERT_TRUE(LoadDocument(doc, path, FindChip("PIC16F84"), prompter).IsOk());
    EXPECT_FALSE(doc.Code().IsPresent());
    EXPECT_FALSE(doc.Special().IsPresent());
    ASSERT_EQ(doc.Data().Size(), 3U);
    EXPECT_EQ(doc.Data().bytes[2], 0x03);
    // The loaded bytes are marked defined.
    EXPECT_EQ(doc.Data().marks[2], CellMark::MarkDefined);
    EXPECT_EQ(doc.GetDeviceName(), "24LC256");  // a binary image does not change the device
}

TEST_F(DocumentFileTest, LongBinaryFileIsCutAtSixtyFourKilobytesWhenTheUserAgrees) {
    const fs::path path = PathOf("big.BIN");
    WriteFile(path, std::string(70000, 'x'));
    const std::string question =
        "File length exceeds 65536 bytes. Only 65536 bytes will be loaded. Do you want to continue?";

    CHexDoc accepted;
    FakePrompter yes(true);
    // The long file asks one question; a Yes loads exactly the first 65536 bytes.
    ASSERT_TRUE(LoadDocument(accepted, path, FindChip(""), yes).IsOk());
    EXPECT_EQ(yes.questions, std::vector<std::string>{question});
    EXPECT_EQ(accepted.Data().Size(), 65536U);

    CHexDoc refused;
    FakePrompter no(false);
    // A No is Refused, not Failed, and leaves no data memory.
    EXPECT_EQ(LoadDocument(refused, path, FindChip(""), no).status, FileResult::Status::Refused);
    EXPECT_FALSE(refused.Data().IsPresent());
}

// A caller that keeps the file (to tell a change on disk from its own save) gets it from the
// load or the save, without reading it again; a file read in part gives nothing.
TEST_F(DocumentFileTest, ALoadGivesTheBytesItReadWholeAndASaveTheBytesItWrote) {
    FakePrompter prompter;
    const fs::path hex = PathOf("fw.hex");
    const std::string text = testing::Record(0, 0, {0x8C, 0x28}) + "\r\n:00000001FF\r\n";
    WriteFile(hex, text);
    CHexDoc doc;
    // The content returned is the file's text byte for byte, CR LF included.
    EXPECT_EQ(LoadDocument(doc, hex, FindChip("PIC16F84"), prompter).content, text);

    const fs::path bin = PathOf("eeprom.bin");
    WriteFile(bin, std::string("\x01\x00\xFF", 3));
    CHexDoc binary;
    EXPECT_EQ(LoadDocument(binary, bin, FindChip(""), prompter).content, std::string("\x01\x00\xFF", 3));
    const fs::path big = PathOf("big.bin");
    WriteFile(big, std::string(70000, 'x'));
    CHexDoc cut;
    const FileResult partly = LoadDocument(cut, big, FindChip(""), prompter);
    ASSERT_TRUE(partly.IsOk());
    // The 70000-byte file was loaded only in part, so no content comes back.
    EXPECT_TRUE(partly.content.empty());

    // An edit after the load, so the saved text is not simply the loaded one.
    doc.Code().bytes[3] = 0x12;
    const fs::path saved = PathOf("saved.hex");
    const FileResult written = SaveDocument(doc, saved, prompter);
    ASSERT_TRUE(written.IsOk());
    EXPECT_EQ(written.content, ReadFile(saved));
}

TEST_F(DocumentFileTest, EmptyOrMissingBinaryFilesAreNotOpened) {
    const fs::path empty = PathOf("empty.bin");
    WriteFile(empty, "");
    CHexDoc doc;
    FakePrompter prompter;
    const FileResult result = LoadDocument(doc, empty, FindChip(""), prompter);
    EXPECT_EQ(result.status, FileResult::Status::Failed);
    EXPECT_EQ(result.message, "File is empty and will not be opened.");
    // This message is shown with no icon.
    EXPECT_EQ(prompter.messages.at(0).second, MessageIcon::None);

    for (const char* missing : {"missing.bin", "missing.hex"}) {
        FakePrompter reporter;
        const FileResult failed = LoadDocument(doc, PathOf(missing), FindChip("PIC16F84"), reporter);
        EXPECT_EQ(failed.status, FileResult::Status::Failed);
        EXPECT_NE(failed.message.find(missing), std::string::npos) << failed.message;
        // Both the binary and the HEX path report a missing file once, naming it.
        EXPECT_EQ(reporter.messages.size(), 1U);
    }
}

class ChangedView final : public MemoryView {
public:
    bool IsChanged() const override { return changed; }
    void ClearChanged() override { changed = false; }
    void CellMarkChanged(std::uint32_t) override {}
    // Starts changed, so a test sees whether a save cleared it.
    bool changed = true;
};

TEST_F(DocumentFileTest, BinarySaveOfAPicAsksAndWritesTheCodeWordsHighByteFirst) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    ChangedView view;
    doc.AttachView(MemoryType::Code, &view);
    FakePrompter yes(true);
    const fs::path path = PathOf("code.bin");
    ASSERT_TRUE(SaveDocument(doc, path, yes).IsOk());
    EXPECT_EQ(yes.questions,
              std::vector<std::string>{"Only CODE memory will be saved in bin format. Do you want to continue?"
                                       "\n\nSave to file with .HEX extension if you want to save all the memories."});
    const std::string bytes = ReadFile(path);
    // 2048 bytes is the PIC16F84's whole code memory; its data memory is not written.
    ASSERT_EQ(bytes.size(), 2048U);
    // Each blank word 0x3FFF is written high byte first: 3F FF.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x3F\xFF\x3F\xFF", 4));
    // A successful save clears the view's change flag.
    EXPECT_FALSE(view.changed);
}

TEST_F(DocumentFileTest, RefusedBinarySaveLeavesTheExistingFileAndTheChangeFlags) {
    const fs::path path = PathOf("keep.bin");
    WriteFile(path, "precious");
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    ChangedView view;
    doc.AttachView(MemoryType::Code, &view);
    FakePrompter no(false);
    EXPECT_EQ(SaveDocument(doc, path, no).status, FileResult::Status::Refused);
    // A No leaves the old file as it was and the view still changed.
    EXPECT_EQ(ReadFile(path), "precious");
    EXPECT_TRUE(view.changed);
}

TEST_F(DocumentFileTest, EepromBinarySaveAsksNothing) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    FakePrompter prompter;
    ASSERT_TRUE(SaveDocument(doc, PathOf("e.bin"), prompter).IsOk());
    EXPECT_TRUE(prompter.questions.empty());
    // The 24LC00's 16 data bytes, all 0xFF; without code memory no question is asked.
    EXPECT_EQ(ReadFile(PathOf("e.bin")), std::string(16, '\xFF'));
}

TEST_F(DocumentFileTest, BinaryImageSavedAsHexTakesTheLayoutOfTheDeviceItWasGiven) {
    CHexDoc doc;
    doc.SetBinaryImage({0x11, 0x22});
    doc.SetDevice(&testing::Chip("PIC16F84"));
    FakePrompter prompter;
    ASSERT_TRUE(SaveDocument(doc, PathOf("b.hex"), prompter).IsOk());
    // With the PIC16F84's layout the two data bytes land in one record at 0x4200, each followed by
    // a zero byte; the file ends without a line end after the end record.
    EXPECT_EQ(ReadFile(PathOf("b.hex")), testing::Record(0x4200, 0, {0x11, 0, 0x22, 0}) + "\r\n:00000001FF");
}

TEST_F(DocumentFileTest, BinaryImageWithoutADeviceIsSavedAsItsBytesFromAddressZero) {
    CHexDoc doc;
    doc.SetBinaryImage({0x11, 0x22});
    FakePrompter prompter;
    ASSERT_TRUE(SaveDocument(doc, PathOf("b.hex"), prompter).IsOk());
    // No device: the two bytes as they are, from address 0.
    EXPECT_EQ(ReadFile(PathOf("b.hex")), testing::Record(0, 0, {0x11, 0x22}) + "\r\n:00000001FF");
}

TEST_F(DocumentFileTest, HexFileWithoutADeviceToLayItOutForIsRefused) {
    std::ofstream(PathOf("f.hex")) << ":00000001FF\n";
    CHexDoc doc;
    FakePrompter prompter;
    const FileResult result = LoadDocument(doc, PathOf("f.hex"), nullptr, prompter);
    EXPECT_EQ(result.status, FileResult::Status::Failed);
    ASSERT_EQ(prompter.messages.size(), 1U);
    // A load with no device fails, and its message points to the Settings bar.
    EXPECT_NE(prompter.messages[0].first.find("Settings bar"), std::string::npos) << prompter.messages[0].first;
}

TEST_F(DocumentFileTest, FailedSaveReportsAndKeepsTheChangeFlags) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("24LC00"));
    ChangedView view;
    doc.AttachView(MemoryType::Data, &view);
    FakePrompter prompter;
    const FileResult result = SaveDocument(doc, PathOf("no-such-folder/e.hex"), prompter);
    EXPECT_EQ(result.status, FileResult::Status::Failed);
    EXPECT_EQ(prompter.messages.size(), 1U);
    EXPECT_NE(result.message.find("no-such-folder"), std::string::npos) << result.message;
    // The missing folder fails the save, which is reported once and names the folder, and the
    // change flag stays set.
    EXPECT_TRUE(view.changed);
}

}  // namespace
}  // namespace korvane
