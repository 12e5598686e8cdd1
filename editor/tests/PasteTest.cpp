/*
 * Tests Paste, which enters text at the caret of a TestMemory with eight empty bytes of 0xEE. In
 * the hex area the text is read as hex byte pairs, and in the character area its characters are
 * stored raw. Writing stops at the last cell, a word's partner is defined as typing defines it,
 * and non-hex text or a read-only model is refused without writing anything.
 */
#include "editor/tests/HexViewTestMemory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::TestMemory;
using Outcome = HexViewModel::Outcome;

struct PasteCase {
    const char* name;
    bool wordMode;
    bool charArea;
    std::int64_t caret;
    std::string text;
    Outcome outcome;
    std::vector<std::uint8_t> expected;  // the 8 bytes after the paste
    std::vector<CellMark> marks;         // their marks; E empty, D defined
    std::int64_t caretAfter;
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

constexpr auto E = CellMark::MarkEmpty;
constexpr auto D = CellMark::MarkDefined;

class PasteTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteTest, TypesTheTextAtTheCaret) {
    const PasteCase& c = GetParam();
    // 0xEE and the empty mark set apart the cells the paste wrote, which become defined.
    TestMemory memory(8, c.wordMode, 0xEE, E);
    // Tab moves the caret to the character area, where the text is stored raw and not read as hex.
    if (c.charArea) memory.model.Character('\t');
    memory.model.GoToAddress(c.caret);
    EXPECT_EQ(memory.model.Paste(c.text), c.outcome);
    EXPECT_EQ(memory.bytes, c.expected);
    EXPECT_EQ(memory.marks, c.marks);
    EXPECT_EQ(memory.model.CaretCell(), c.caretAfter);
}

// "3F FF" at cell 1 fills cells 1 and 2 and leaves the caret on 3. Four bytes from cell 6 write
// only cells 6 and 7, and the caret stays on 7. In word mode, writing cell 2 defines its partner
// cell 3 as 0x00. Non-hex text returns Refused and writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PasteTest,
    ::testing::Values(
        PasteCase{"HexBytes", false, false, 1, "3F FF", Outcome::Edited,
                  {0xEE, 0x3F, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {E, D, D, E, E, E, E, E}, 3},
        PasteCase{"CutAtTheEnd", false, false, 6, "01 02 03 04", Outcome::Edited,
                  {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x01, 0x02}, {E, E, E, E, E, E, D, D}, 7},
        // A word's partner is defined as zero, as typing defines it.
        PasteCase{"WordPartnerRule", true, false, 2, "3F", Outcome::Edited,
                  {0xEE, 0xEE, 0x3F, 0x00, 0xEE, 0xEE, 0xEE, 0xEE}, {E, E, D, D, E, E, E, E}, 3},
        PasteCase{"NotHexRefused", false, false, 0, "hello", Outcome::Refused,
                  {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {E, E, E, E, E, E, E, E}, 0},
        PasteCase{"RawTextInCharacterArea", false, true, 5, "Hi!!", Outcome::Edited,
                  {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 'H', 'i', '!'}, {E, E, E, E, E, D, D, D}, 7}),
    [](const ::testing::TestParamInfo<PasteCase>& param) { return param.param.name; });

// Paste returns Refused while read-only, and the first byte keeps 0xEE.
TEST(PasteReadOnlyTest, BoardRunRefusesIt) {
    TestMemory memory(8, false, 0xEE, E);
    memory.model.SetReadOnly(true);
    EXPECT_EQ(memory.model.Paste("01"), Outcome::Refused);
    EXPECT_EQ(memory.Byte(0), 0xEE);
}

}  // namespace
}  // namespace korvane
