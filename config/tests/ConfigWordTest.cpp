#include "config/ConfigEditor.h"
#include "catalogue/DeviceTable.h"
#include "config/ConfigWord.h"
#include "config/tests/ConfigTestSupport.h"
#include "image/HexDoc.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvane {
namespace {

using testing::CheckedIds;
using testing::DisabledIds;

// Every byte different, so a write to the wrong place or in the wrong order shows.
void FillPattern(ImageMemory& memory, std::uint8_t seed) {
    for (std::size_t i = 0; i < memory.bytes.size(); ++i) {
        memory.bytes[i] = static_cast<std::uint8_t>(seed + i);
        memory.marks[i] = CellMark::MarkEmpty;
    }
}

TEST(ConfigWord, ReadsHighByteFirstAtTheWordIndex) {
    CHexDoc doc;
    doc.LayOutEmpty(testing::Chip("PIC16F84"));
    FillPattern(doc.Special(), 0x10);  // bytes 14 and 15 hold 0x1E, 0x1F
    EXPECT_EQ(ReadConfigWord(doc, 7), 0x1E1F);
    EXPECT_EQ(ReadConfigWord(doc, 0), 0x1011);

    CHexDoc small;
    small.LayOutEmpty(testing::Chip("PIC16C54"));
    FillPattern(small.Special(), 0xA0);
    EXPECT_EQ(ReadConfigWord(small, 0), 0xA0A1);
}

TEST(ConfigWord, NeedsBothBytesOfTheWord) {
    struct Case { std::size_t size; std::uint32_t index; bool usable; };
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, false}, Case{2, 0, true}, Case{0, 7, false},
                          Case{14, 7, false}, Case{15, 7, false}, Case{16, 7, true}}) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes, word " << c.index);
        CHexDoc doc;
        doc.Special().Assign(static_cast<std::uint32_t>(c.size), 0x5A, CellMark::MarkDefined);
        EXPECT_EQ(IsConfigWordUsable(doc, c.index), c.usable);
        EXPECT_EQ(ReadConfigWord(doc, c.index), c.usable ? 0x5A5A : 0);
        EXPECT_EQ(StoreConfigWord(doc, c.index, 0x1234), c.usable);
        if (!c.usable) {
            EXPECT_EQ(doc.Special().bytes, std::vector<std::uint8_t>(c.size, 0x5A));
        }
    }
}

// OK writes the two bytes of the word and their marks, and nothing else of the image.
TEST(ConfigWord, OkStoresBothBytesMarksThemDefinedAndTouchesNothingElse) {
    struct Case { const char* device; std::size_t high; std::uint16_t stored; std::uint16_t expected; };
    // PIC16F84 0x3FF9: XT, no protection, timer off, watchdog off.
    // PIC16C54 0x0F09: osc XT, bit 3 set (unprotected), watchdog off; bits 11-4 not covered by id 3.
    for (const Case& c : {Case{"PIC16F84", 14, 0x3FF9, 0x3FF9}, Case{"PIC16C54", 0, 0x0F09, 0x0009}}) {
        SCOPED_TRACE(c.device);
        CHexDoc doc;
        doc.LayOutEmpty(testing::Chip(c.device));  // a HEX load: nothing defined yet
        FillPattern(doc.Code(), 0x01);
        FillPattern(doc.Special(), 0x40);
        if (doc.Data().IsPresent()) FillPattern(doc.Data(), 0x80);
        doc.Special().bytes[c.high] = static_cast<std::uint8_t>(c.stored >> 8);
        doc.Special().bytes[c.high + 1] = static_cast<std::uint8_t>(c.stored & 0xFF);
        const CHexDoc before = doc;

        auto editor = OpenConfigEditor(doc);
        ASSERT_TRUE(editor.has_value());
        EXPECT_EQ(editor->WordRead(), c.stored);
        EXPECT_EQ(editor->GetConfig(), c.stored);
        EXPECT_EQ(doc.Special().bytes, before.Special().bytes);  // nothing stored before OK

        EXPECT_EQ(editor->PressOk(), c.expected);
        EXPECT_EQ(doc.Special().bytes[c.high], c.expected >> 8);
        EXPECT_EQ(doc.Special().bytes[c.high + 1], c.expected & 0xFF);
        for (std::size_t i = 0; i < doc.Special().bytes.size(); ++i) {
            const bool ours = i == c.high || i == c.high + 1;
            EXPECT_EQ(doc.Special().marks[i], ours ? CellMark::MarkDefined : CellMark::MarkEmpty) << i;
            if (!ours) {
                EXPECT_EQ(doc.Special().bytes[i], before.Special().bytes[i]) << i;
            }
        }
        EXPECT_EQ(doc.Code().bytes, before.Code().bytes);
        EXPECT_EQ(doc.Code().marks, before.Code().marks);
        EXPECT_EQ(doc.Data().bytes, before.Data().bytes);
        EXPECT_EQ(doc.Data().marks, before.Data().marks);
    }
}

// OK with the word the image already holds leaves it unmodified; any other word, or a word
// stored into empty cells, modifies it.
TEST(ConfigWord, StoringAChangedWordModifiesTheImage) {
    struct Case { const char* name; std::uint16_t held; CellMark mark; std::uint16_t stored; bool modified; };
    for (const Case& c : {Case{"same word", 0x3FF9, CellMark::MarkDefined, 0x3FF9, false},
                          Case{"same word, red", 0x3FF9, CellMark::MarkMismatch, 0x3FF9, false},
                          Case{"low byte differs", 0x3FF9, CellMark::MarkDefined, 0x3FF8, true},
                          Case{"high byte differs", 0x3FF9, CellMark::MarkDefined, 0x1FF9, true},
                          Case{"same value in empty cells", 0x3FF9, CellMark::MarkEmpty, 0x3FF9, true}}) {
        SCOPED_TRACE(c.name);
        CHexDoc doc;
        doc.NewImage(testing::Chip("PIC16F84"));
        doc.Special().bytes[14] = static_cast<std::uint8_t>(c.held >> 8);
        doc.Special().bytes[15] = static_cast<std::uint8_t>(c.held & 0xFF);
        doc.Special().marks[14] = doc.Special().marks[15] = c.mark;
        ASSERT_TRUE(StoreConfigWord(doc, 7, c.stored));
        EXPECT_EQ(doc.IsModified(), c.modified);
    }
    CHexDoc tooSmall;
    tooSmall.NewImage(testing::Chip("PIC16F84"));
    tooSmall.Special().Assign(8, 0xFF, CellMark::MarkEmpty);
    EXPECT_FALSE(StoreConfigWord(tooSmall, 7, 0x1234));
    EXPECT_FALSE(tooSmall.IsModified());
}

TEST(ConfigWord, TooSmallSpecialMemoryOpensClearedAndOkStoresNothing) {
    struct Case { const char* device; std::size_t specialSize; };
    // 15 bytes would end on the high byte of word 7; 1 byte on the high byte of word 0.
    for (const Case& c : {Case{"PIC16F84", 0}, Case{"PIC16F84", 15}, Case{"PIC16F877", 8},
                          Case{"PIC16C54", 0}, Case{"PIC16C54", 1}, Case{"PIC16F648A", 15}}) {
        SCOPED_TRACE(::testing::Message() << c.device << " with " << c.specialSize << " bytes");
        CHexDoc doc;
        doc.NewImage(testing::Chip(c.device));
        doc.Special().Assign(static_cast<std::uint32_t>(c.specialSize), 0x00, CellMark::MarkEmpty);
        const CHexDoc before = doc;

        auto editor = OpenConfigEditor(doc);
        ASSERT_TRUE(editor.has_value());
        EXPECT_EQ(editor->Title(), c.device);
        EXPECT_FALSE(editor->IsWordUsable());
        EXPECT_FALSE(editor->WordRead().has_value());
        EXPECT_EQ(editor->GetConfig(), 0);
        EXPECT_TRUE(CheckedIds(*editor).empty());  // a word 0x0000 would have checked several
        EXPECT_FALSE(editor->Controls().empty());

        // The controls still answer clicks, but nothing reaches the image.
        EXPECT_EQ(editor->Click(1017), ClickResult::Done);
        EXPECT_TRUE(editor->Control(1017)->checked);
        EXPECT_FALSE(editor->ComposeWord().has_value());
        EXPECT_FALSE(editor->PressOk().has_value());
        EXPECT_EQ(doc.Special().bytes, before.Special().bytes);
        EXPECT_EQ(doc.Special().marks, before.Special().marks);
    }
}

TEST(ConfigWord, BinaryImageHasNoSpecialMemory) {
    CHexDoc doc;
    doc.SetBinaryImage({1, 2, 3, 4});
    doc.SetDevice(FindChip("PIC16F628"));
    auto editor = OpenConfigEditor(doc);
    ASSERT_TRUE(editor.has_value());
    EXPECT_FALSE(editor->IsWordUsable());
    EXPECT_FALSE(editor->PressOk().has_value());
    EXPECT_FALSE(doc.Special().IsPresent());
    EXPECT_EQ(doc.Data().bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// The device's own captions and unavailable choices hold even when no word could be read.
TEST(ConfigWord, TooSmallEditorStillShowsTheDeviceVariants) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC12C671"));
    doc.Special().Free();
    auto editor = OpenConfigEditor(doc);
    ASSERT_TRUE(editor.has_value());
    EXPECT_EQ(DisabledIds(*editor), (std::set<int>{1019, 1038}));
    EXPECT_EQ(editor->Control(1038)->caption, "Invalid Selection");
    EXPECT_EQ(editor->Click(1038), ClickResult::NotClickable);
}

TEST(ConfigWord, CancelIsDroppingTheEditor) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16F84"));
    const CHexDoc before = doc;
    {
        auto editor = OpenConfigEditor(doc);
        ASSERT_TRUE(editor.has_value());
        editor->Click(1014);
        editor->Click(1022);
        EXPECT_EQ(editor->ComposeWord(), 0x000C);  // protection on, LP, timer off, watchdog on
    }
    EXPECT_EQ(doc.Special().bytes, before.Special().bytes);
    EXPECT_EQ(doc.Special().marks, before.Special().marks);
}

}  // namespace
}  // namespace korvane
