/*
 * Tests the image of a device's memories. It covers how a new image is laid out and filled blank,
 * and how a device change grows or cuts each memory while keeping its cells. It checks that cell
 * marks address words or bytes and tell the attached view, and how the modified state follows the
 * views, device changes and device reads. A read is bracketed by BeginDeviceRead and
 * EndDeviceRead, and between them the image as it was stays at hand.
 */
#include "image/HexDoc.h"
#include "image/MemoryView.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvane {
namespace {

bool AllMarked(const ImageMemory& memory, CellMark mark) {
    return std::all_of(memory.marks.begin(), memory.marks.end(), [mark](CellMark m) { return m == mark; });
}

// Every word of a word memory equals `word`, stored high byte first.
bool AllWords(const ImageMemory& memory, std::uint16_t word) {
    // Steps a word at a time; an odd size fails through the check after the loop, while an absent
    // memory passes, so cases without special memory check it too. For size 3, bytes 0 and 1 are
    // compared, then 3 % 2 gives false.
    for (std::uint32_t i = 0; i + 1 < memory.Size(); i += 2)
        if (memory.bytes[i] != (word >> 8) || memory.bytes[i + 1] != (word & 0xFF)) return false;
    return memory.Size() % 2 == 0;
}

TEST(HexDoc, NewImageIsBlankAndDefinedForEveryKindOfDevice) {
    struct Case { const char* device; std::uint32_t code, data, special; std::uint16_t blank; };
    // Sizes are in bytes, and the blank word fills code and special memory: 0x3FFF gives the
    // PIC16F84 2048 code bytes of 3F FF.
    for (const Case& c : {Case{"PIC16C54", 1032, 0, 2, 0x0FFF},
                          Case{"PIC16F84", 2048, 64, 16, 0x3FFF},
                          Case{"24LC256", 0, 32768, 0, 0},
                          Case{"93C46B", 128, 0, 0, 0xFFFF}}) {
        SCOPED_TRACE(c.device);
        CHexDoc doc;
        doc.NewImage(testing::Chip(c.device));
        EXPECT_EQ(doc.GetDeviceName(), c.device);
        EXPECT_EQ(doc.Code().Size(), c.code);
        EXPECT_EQ(doc.Data().Size(), c.data);
        EXPECT_EQ(doc.Special().Size(), c.special);
        EXPECT_TRUE(AllWords(doc.Code(), c.blank));
        EXPECT_TRUE(AllWords(doc.Special(), c.blank));
        // Data memory is blank as 0xFF bytes whatever the word width.
        EXPECT_TRUE(std::all_of(doc.Data().bytes.begin(), doc.Data().bytes.end(),
                                [](std::uint8_t b) { return b == 0xFF; }));
        for (MemoryType type : {MemoryType::Code, MemoryType::Data, MemoryType::Special}) {
            // Each memory has one mark per byte.
            EXPECT_EQ(doc.Memory(type).marks.size(), doc.Memory(type).bytes.size());
            EXPECT_TRUE(AllMarked(doc.Memory(type), CellMark::MarkDefined));
        }
    }
}

TEST(HexDoc, DeleteContentsLeavesEveryMemoryAbsent) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F877"));
    doc.DeleteContents();
    for (MemoryType type : {MemoryType::Code, MemoryType::Data, MemoryType::Special}) {
        EXPECT_FALSE(doc.Memory(type).IsPresent());
        // Deleting also drops the marks.
        EXPECT_TRUE(doc.Memory(type).marks.empty());
    }
}

TEST(HexDoc, ChangeDeviceGrowsKeepingContentAndFillsWithTheNewBlankWord) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F83"));   // 1024 code bytes, 64 data, 16 special
    doc.Code().bytes[0] = 0x12;
    doc.Code().bytes[1] = 0x34;
    doc.Code().marks[1] = CellMark::MarkMismatch;
    doc.Code().marks[1022] = CellMark::MarkEmpty;

    // Code grows from 1024 to 2056 bytes; the contents and marks of the old cells are kept.
    doc.ChangeDevice(testing::Chip("PIC16C56"));  // 12-bit, 2056 code bytes, no data
    ASSERT_EQ(doc.Code().Size(), 2056U);
    EXPECT_EQ(doc.GetDeviceName(), "PIC16C56");
    EXPECT_EQ(doc.Code().bytes[0], 0x12);
    EXPECT_EQ(doc.Code().bytes[1], 0x34);
    EXPECT_EQ(doc.Code().marks[1], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Code().marks[1022], CellMark::MarkEmpty);
    // Old words keep the old width's blank value; new ones get the new width's.
    EXPECT_EQ(doc.Code().bytes[1022], 0x3F);
    EXPECT_EQ(doc.Code().bytes[1024], 0x0F);
    EXPECT_EQ(doc.Code().bytes[1025], 0xFF);
    EXPECT_EQ(doc.Code().bytes[2054], 0x0F);
    // New cells are marked defined.
    EXPECT_EQ(doc.Code().marks[2055], CellMark::MarkDefined);
    EXPECT_FALSE(doc.Data().IsPresent());
    // Data memory goes with the new part, and special memory shrinks to 2 bytes.
    EXPECT_EQ(doc.Special().Size(), 2U);
}

TEST(HexDoc, ChangeDeviceTruncatesAndAllocatesMissingMemories) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F628"));  // 4096 code bytes, 128 data
    doc.Data().bytes[5] = 0x55;
    doc.ChangeDevice(testing::Chip("PIC16F84"));  // 2048 code bytes, 64 data
    EXPECT_EQ(doc.Code().Size(), 2048U);
    EXPECT_EQ(doc.Code().marks.size(), 2048U);
    EXPECT_EQ(doc.Data().Size(), 64U);
    // Shrinking keeps the cells that still fit.
    EXPECT_EQ(doc.Data().bytes[5], 0x55);

    doc.SetBinaryImage({1, 2, 3});
    // From a data-only binary image, code memory is created blank and defined, and the data memory
    // the 12-bit part lacks is dropped.
    doc.ChangeDevice(testing::Chip("PIC16C54"));  // data-less 12-bit part: code appears, data goes
    EXPECT_FALSE(doc.Data().IsPresent());
    EXPECT_EQ(doc.Code().Size(), 1032U);
    EXPECT_TRUE(AllWords(doc.Code(), 0x0FFF));
    EXPECT_TRUE(AllMarked(doc.Code(), CellMark::MarkDefined));
}

class RecordingView final : public MemoryView {
public:
    bool IsChanged() const override { return changed; }
    void ClearChanged() override { changed = false; }
    // Records every byte offset the image asks it to redraw.
    void CellMarkChanged(std::uint32_t byteOffset) override { redrawn.push_back(byteOffset); }
    bool changed = false;
    std::vector<std::uint32_t> redrawn;
};

TEST(HexDoc, CellMarksUseWordAddressesForWordMemoriesAndRedrawTheView) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    RecordingView codeView;
    doc.AttachView(MemoryType::Code, &codeView);

    // Code is word-addressed: word 5 marks bytes 10 and 11 and only those.
    doc.SetCellMismatch(5, MemoryType::Code);
    EXPECT_EQ(doc.Code().marks[10], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Code().marks[11], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Code().marks[9], CellMark::MarkDefined);
    EXPECT_EQ(doc.Code().marks[12], CellMark::MarkDefined);
    // The view is told of each byte whose mark changed, lower offset first.
    EXPECT_EQ(codeView.redrawn, (std::vector<std::uint32_t>{10, 11}));

    // Data is byte-addressed: address 5 is byte 5.
    doc.SetCellMismatch(5, MemoryType::Data);
    EXPECT_EQ(doc.Data().marks[5], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Data().marks[4], CellMark::MarkDefined);
    doc.SetCellDefined(5, MemoryType::Data);
    EXPECT_EQ(doc.Data().marks[5], CellMark::MarkDefined);

    doc.SetCellMismatch(7, MemoryType::Special);
    // Special memory is word-addressed too: word 7 is bytes 14 and 15.
    EXPECT_EQ(doc.Special().marks[14], CellMark::MarkMismatch);
    EXPECT_EQ(doc.Special().marks[15], CellMark::MarkMismatch);
}

TEST(HexDoc, CellMarksOutsideTheMemoryAreIgnored) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    doc.SetCellMismatch(1024, MemoryType::Code);  // one word past the end
    doc.SetCellMismatch(64, MemoryType::Data);
    // A word address whose byte offset would not fit in 32 bits is ignored as well, not wrapped
    // onto a cell.
    doc.SetCellMismatch(0xFFFFFFFF, MemoryType::Code);
    EXPECT_TRUE(AllMarked(doc.Code(), CellMark::MarkDefined));
    EXPECT_TRUE(AllMarked(doc.Data(), CellMark::MarkDefined));

    CHexDoc eeprom;
    eeprom.NewImage(testing::Chip("24LC00"));
    // Marking a memory the device lacks does not create it.
    eeprom.SetCellMismatch(0, MemoryType::Code);  // no Code memory at all
    EXPECT_FALSE(eeprom.Code().IsPresent());
}

TEST(HexDoc, ModifiedWhenAnyViewReportsAChange) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    RecordingView code, data;
    doc.AttachView(MemoryType::Code, &code);
    doc.AttachView(MemoryType::Data, &data);
    // Two views, neither changed: the image is not modified.
    EXPECT_FALSE(doc.IsModified());
    data.changed = true;
    EXPECT_TRUE(doc.IsModified());
    doc.ClearViewChanges();
    EXPECT_FALSE(data.changed);
    EXPECT_FALSE(doc.IsModified());
    data.changed = true;
    doc.DetachView(MemoryType::Data);
    // A detached view's change no longer counts.
    EXPECT_FALSE(doc.IsModified());
}

// The views are rebuilt after a re-lay; the image stays modified whatever they carried.
TEST(HexDoc, ChangeDeviceKeepsTheViewsChangesInTheImage) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    RecordingView code;
    doc.AttachView(MemoryType::Code, &code);
    code.changed = true;
    // The device change takes the view's pending change into the image itself, so detaching the
    // view does not lose it.
    doc.ChangeDevice(testing::Chip("PIC16F877"));
    doc.DetachView(MemoryType::Code);
    EXPECT_TRUE(doc.IsModified());
    doc.ClearViewChanges();  // a save
    EXPECT_FALSE(doc.IsModified());
}

// Cutting a memory loses the values it cuts off unless they are erased ones, which come back
// as they were when the memory grows again.
TEST(HexDoc, ChangeDeviceThatCutsOffValuesIsAChange) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        MemoryType memory;
        std::uint32_t offset;  // a cell in the part that is cut off, or kept
        std::uint8_t value;
        CellMark mark;
        bool modified;
    };
    // PIC16F628 code is 4096 bytes and PIC16F84 code 2048, so offsets 3000 and 3001 are cut off.
    // Here a cut cell holding the blank word's byte (0x3F at 3000, 0xFF at 3001) or marked empty
    // is no change, while 0x12 or a mismatched 0x00 is. A dropped data memory holding 0x55 is a
    // change; one holding only 0xFF is not.
    const Case cases[] = {
        {"blank cells cut off", "PIC16F628", "PIC16F84", MemoryType::Code, 3001, 0xFF, CellMark::MarkDefined, false},
        {"growing", "PIC16F84", "PIC16F628", MemoryType::Code, 100, 0x12, CellMark::MarkDefined, false},
        {"a value cut off", "PIC16F628", "PIC16F84", MemoryType::Code, 3001, 0x12, CellMark::MarkDefined, true},
        {"a red value cut off", "PIC16F628", "PIC16F84", MemoryType::Code, 3000, 0x00, CellMark::MarkMismatch, true},
        {"an empty cell cut off", "PIC16F628", "PIC16F84", MemoryType::Code, 3001, 0x12, CellMark::MarkEmpty, false},
        {"the blank high byte of a word", "PIC16F628", "PIC16F84", MemoryType::Code, 3000, 0x3F, CellMark::MarkDefined,
         false},
        {"a data memory that goes", "PIC16F84", "PIC16C54", MemoryType::Data, 10, 0x55, CellMark::MarkDefined, true},
        {"an erased data memory that goes", "PIC16F84", "PIC16C54", MemoryType::Data, 10, 0xFF, CellMark::MarkDefined,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHexDoc doc;
        doc.NewImage(testing::Chip(c.from));
        // Bytes and marks are written directly, with no view attached, so only the device change
        // can make the image modified.
        doc.Memory(c.memory).bytes[c.offset] = c.value;
        doc.Memory(c.memory).marks[c.offset] = c.mark;
        doc.ChangeDevice(testing::Chip(c.to));
        EXPECT_EQ(doc.IsModified(), c.modified);
    }
}

TEST(HexDoc, ADeviceReadThatChangedTheImageModifiesIt) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    // Without a BeginDeviceRead, EndDeviceRead reports no change.
    EXPECT_FALSE(doc.EndDeviceRead());  // no read began

    doc.BeginDeviceRead();
    // Nothing changed during the read, so the result is false and the image stays unmodified.
    EXPECT_FALSE(doc.EndDeviceRead());  // a blank chip read into a blank image
    EXPECT_FALSE(doc.IsModified());

    doc.BeginDeviceRead();
    doc.Special().bytes[14] = 0x12;  // the worker fills the buffers
    // A changed byte makes EndDeviceRead true and the image modified.
    EXPECT_TRUE(doc.EndDeviceRead());
    EXPECT_TRUE(doc.IsModified());

    doc.ClearViewChanges();
    doc.BeginDeviceRead();
    doc.Data().marks[3] = CellMark::MarkEmpty;  // a mark alone is a change as well
    EXPECT_TRUE(doc.EndDeviceRead());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.EndDeviceRead());  // once per read
}

// What a recovery copy is made of while the worker fills the buffers.
TEST(HexDoc, DuringAReadTheImageBeforeItStaysAtHand) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    EXPECT_FALSE(doc.ImageBeforeRead());  // no read
    doc.Code().bytes[0] = 0x12;           // the user's edit
    // Marked modified so the copy can be seen to carry that state.
    doc.SetModified();
    doc.BeginDeviceRead();
    doc.Code().bytes[0] = 0x34;  // the worker's
    // The copy holds the image from BeginDeviceRead, with the user's 0x12 rather than the worker's
    // 0x34.
    const std::optional<CHexDoc> before = doc.ImageBeforeRead();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->Code().bytes[0], 0x12);
    EXPECT_EQ(before->GetDeviceName(), "PIC16F84");
    EXPECT_TRUE(before->IsModified());
    doc.EndDeviceRead();
    // Once the read ends, no copy is kept.
    EXPECT_FALSE(doc.ImageBeforeRead());
}

}  // namespace
}  // namespace korvane
