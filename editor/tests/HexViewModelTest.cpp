/*
 * Exercises HexViewModel through a TestMemory, which attaches the model to its own byte and mark
 * vectors, uses 8-pixel columns and 16-pixel lines, and shows ten rows in an 800-pixel-wide
 * viewport. The tests cover row layout and row text, caret and selection movement from keys and
 * the mouse, scrolling limits, typing, Delete and Backspace, read-only refusal, fill, copy
 * locations, go to address, mark removal, selected text and the caret description. Each test
 * drives the model only through its public calls and then reads the vectors directly, because the
 * model's edits land in the attached bytes and marks.
 */
#include "editor/tests/HexViewTestMemory.h"

#include "tests/support/FakePrompter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::TestMemory;
using Key = HexViewModel::Key;
using Outcome = HexViewModel::Outcome;

// ---- Layout and the text of a row ----

TEST(HexLayoutTest, ColumnsOfByteAndWordRows) {
    // A byte row is the four-digit address and a blank (5 columns), then 16 cells of "XX " (48
    // columns), so cell 1 starts at column 5 + 3 = 8 and the character area at 5 + 48 = 53. Its 16
    // characters end at column 69, and the row width is one more than that, 70.
    const HexLayout bytes(false);
    EXPECT_EQ(bytes.HexColumn(1), 8);
    EXPECT_EQ(bytes.CharColumn(0), 53);
    EXPECT_EQ(bytes.RowWidth(), 70);
    // In a word row each word takes "XXXX " (5 columns), and its two bytes are separate cells:
    // cell 0 is the high digits at column 5 and cell 1 the low digits at column 7. Sixteen words
    // put the characters at 5 + 80 = 85, two per word, so the text ends at 117 and the width is
    // 118.
    const HexLayout words(true);
    EXPECT_EQ(words.HexColumn(1), 7);   // the low byte of word 0
    EXPECT_EQ(words.HexColumn(2), 10);  // word 1, after "XXXX "
    EXPECT_EQ(words.CharColumn(0), 85);
    EXPECT_EQ(words.RowWidth(), 118);
}

// The words are stored high byte first (0x3F then 0xFF) and read as "3FFF". A row holds 16 words,
// which is 32 bytes, so 2048 bytes make 2048 / 32 = 64 rows. The address counts words, so row 1
// starts at 0010. Each word gives two characters: 0x3F as its ASCII '?' and 0xFF as '.'.
TEST(HexViewModelTest, NewFourteenBitCodeReadsAsWords) {
    TestMemory code(2048, true);
    for (std::size_t i = 0; i < code.bytes.size(); ++i) code.bytes[i] = i % 2 == 0 ? 0x3F : 0xFF;
    std::string expected = "0000 ";
    for (int w = 0; w < 16; ++w) expected += "3FFF ";
    for (int w = 0; w < 16; ++w) expected += "?.";
    EXPECT_EQ(code.model.RowText(0), expected);
    EXPECT_EQ(code.model.RowText(1).substr(0, 10), "0010 3FFF ");
    EXPECT_EQ(code.model.RowCount(), 64);
}

// With 20 cells and 16 per row, row 1 holds cells 16 to 19 and then twelve unused slots. Empty
// cells show "--" in hex and '-' as a character, and the unused slots are padded with blanks in
// both areas, so the text keeps the full row length.
TEST(HexViewModelTest, EmptyCellsShowDashesAndThePartialRowEndsBlank) {
    TestMemory data(20, false, 0x41, CellMark::MarkEmpty);
    data.marks[17] = CellMark::MarkDefined;
    std::string expected = "0010 -- 41 -- -- " + std::string(12 * 3, ' ') + "-A--" + std::string(12, ' ');
    EXPECT_EQ(data.model.RowText(1), expected);
}

// ---- Keys ----

struct Press {
    // One key press with its modifiers, passed unchanged to KeyDown. Shift and ctrl default to off
    // so that a case can write just {Key::Right}.
    Key key;
    bool shift = false;
    bool ctrl = false;
};

struct KeyCase {
    const char* name;
    std::int64_t size;
    bool wordMode;
    // False sends a Tab first, which moves the model from the hex area into the character area,
    // where each Right or Left step moves one whole cell.
    bool inHexArea;
    std::int64_t caret;
    // 0 is the high digit of the caret cell and 1 the low digit. The test reaches 1 with one Right
    // press in the hex area.
    int nibble;
    std::vector<Press> presses;
    std::int64_t caretAfter;
    int nibbleAfter;
    // Together with selLast, this is the expected selection. -1 means none is set, and a case can
    // expect an anchor in selFirst while selLast is still -1.
    std::int64_t selFirst;
    std::int64_t selLast;
};

// Lets gtest print a failing case by its name instead of a byte dump.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, MovesCaretAndSelection) {
    const KeyCase& c = GetParam();
    TestMemory memory(c.size, c.wordMode);
    HexViewModel& model = memory.model;
    if (!c.inHexArea) model.Character('\t');
    model.GoToAddress(c.caret);
    // GoToAddress keeps the current digit, so the order between this Right press and GoToAddress
    // does not change the start position.
    if (c.nibble == 1) model.KeyDown(Key::Right, false, false);
    for (const Press& press : c.presses) model.KeyDown(press.key, press.shift, press.ctrl);
    EXPECT_EQ(model.CaretCell(), c.caretAfter);
    EXPECT_EQ(model.CaretNibble(), c.nibbleAfter);
    EXPECT_EQ(model.SelFirst(), c.selFirst);
    EXPECT_EQ(model.SelLast(), c.selLast);
}

// Aggregate initialisation: shift is on and ctrl stays at its default, off.
const Press kShiftRight{Key::Right, true};
const Press kShiftLeft{Key::Left, true};

// With ten rows visible a page is nine rows, 144 bytes. PageDown from 100 lands on 244. From 200
// the page would pass cell 255, so the caret goes to the same column on the last row, 248. PageUp
// from 40 likewise stops on row 0, cell 8. In the hex area each Shift+Right moves one digit, so
// three presses from cell 4 end on cell 5's low digit with the selection 4 to 5. Down from 30 in
// 40 cells would reach 46, which does not exist, so the caret stays.
INSTANTIATE_TEST_SUITE_P(
    HexViewModel, KeyTest,
    ::testing::Values(
        KeyCase{"ShiftRightInCharAreaSelectsOneCellPerPress", 64, false, false, 4, 0,
                {kShiftRight, kShiftRight, kShiftRight}, 7, 0, 4, 7},
        KeyCase{"ShiftRightInHexAreaMovesByDigit", 64, false, true, 4, 0,
                {kShiftRight, kShiftRight, kShiftRight}, 5, 1, 4, 5},
        KeyCase{"FirstShiftPressOnlyAnchors", 64, false, true, 4, 0, {kShiftRight}, 4, 1, 4, -1},
        KeyCase{"ShiftLeftSelectsBackwards", 64, false, false, 10, 0, {kShiftLeft, kShiftLeft}, 8, 0, 8, 10},
        KeyCase{"MoveWithoutShiftClearsSelection", 64, false, false, 4, 0,
                {kShiftRight, kShiftRight, {Key::Right}}, 7, 0, -1, -1},
        KeyCase{"OtherKeyClearsSelection", 64, false, false, 4, 0, {kShiftRight, {Key::Other}}, 5, 0, -1, -1},
        KeyCase{"ModifierKeyKeepsSelection", 64, false, false, 4, 0, {kShiftRight, kShiftRight, {Key::Modifier}},
                6, 0, 4, 6},
        KeyCase{"RightStopsOnLastCellsLowDigit", 20, false, true, 19, 0, {{Key::Right}, {Key::Right}}, 19, 1, -1, -1},
        KeyCase{"LeftStopsOnCellZerosHighDigit", 20, false, true, 0, 1, {{Key::Left}, {Key::Left}}, 0, 0, -1, -1},
        KeyCase{"LeftFromHighDigitGoesToPreviousLowDigit", 20, false, true, 5, 0, {{Key::Left}}, 4, 1, -1, -1},
        KeyCase{"DownOnlyWhenTheCellExists", 40, false, true, 30, 0, {{Key::Down}}, 30, 0, -1, -1},
        KeyCase{"DownInWordModeIsThirtyTwoCells", 128, true, true, 3, 0, {{Key::Down}}, 35, 0, -1, -1},
        KeyCase{"UpFromFirstRowStays", 40, false, true, 3, 1, {{Key::Up}}, 3, 1, -1, -1},
        KeyCase{"PageDownMovesRowsThatFitLessOne", 256, false, true, 100, 0, {{Key::PageDown}}, 244, 0, -1, -1},
        KeyCase{"PageDownNearTheEndShortensThePage", 256, false, true, 200, 0, {{Key::PageDown}}, 248, 0, -1, -1},
        KeyCase{"PageDownOntoTheEndClampsToLastCell", 256, false, true, 240, 0, {{Key::PageDown}}, 255, 0, -1, -1},
        KeyCase{"PageDownOnLastRowStays", 256, false, true, 241, 0, {{Key::PageDown}}, 241, 0, -1, -1},
        KeyCase{"PageUpNearTheStartShortensThePage", 256, false, true, 40, 0, {{Key::PageUp}}, 8, 0, -1, -1},
        KeyCase{"HomeGoesToRowStartHighDigit", 64, false, true, 37, 1, {{Key::Home}}, 32, 0, -1, -1},
        KeyCase{"EndGoesToRowEndLowDigit", 64, false, true, 37, 0, {{Key::End}}, 47, 1, -1, -1},
        KeyCase{"EndOnPartialLastRowGoesToLastCell", 40, false, true, 33, 0, {{Key::End}}, 39, 1, -1, -1},
        KeyCase{"CtrlEndAndCtrlHome", 200, false, true, 37, 0, {{Key::End, false, true}}, 199, 1, -1, -1},
        KeyCase{"CtrlHome", 200, false, true, 137, 1, {{Key::Home, false, true}}, 0, 0, -1, -1},
        KeyCase{"ShiftEndSelectsToRowEnd", 64, false, true, 18, 0, {{Key::End, true}}, 31, 1, 18, 31}),
    [](const auto& param) { return std::string(param.param.name); });

// PageDown puts the caret on cell 244, which is row 15. To show it, the view scrolls until that
// row is the tenth visible row, so the first row becomes 15 - 9 = 6.
TEST(HexViewModelTest, KeysScrollTheCaretIntoView) {
    TestMemory memory(256, false);
    HexViewModel& model = memory.model;  // ten rows fit
    model.GoToAddress(100);
    model.KeyDown(Key::PageDown, false, false);  // caret 244, row 15
    EXPECT_EQ(model.FirstRow(), 15 - 9);
    model.KeyDown(Key::Home, false, true);
    EXPECT_EQ(model.FirstRow(), 0);
}

// Scrolling ends where the last row sits at the bottom of the window and the end of the rows
// at its right edge; a memory that fits does not scroll.
TEST(HexViewModelTest, ScrollingStopsWhereTheMemoryEnds) {
    // lastRow is the row count less the ten visible rows: 1024 / 16 = 64 byte rows, 1024 / 32 = 32
    // word rows, and 4 rows when there are only 64 bytes, which clamps to 0. lastColumn is the row
    // width less width / 8 visible columns: a 400-pixel window shows 50 columns, so 118 - 50 = 68.
    // An 800-pixel window shows 100 columns, more than 70, so it gives 0.
    struct Case { const char* name; std::int64_t size; bool wordMode; int width; std::int64_t lastRow; int lastColumn; };
    // Ten rows of 16 pixels fit; 8 pixels a column. A byte row is 70 columns, a word row 118.
    for (const Case& c : {Case{"byte rows, wide window", 1024, false, 800, 64 - 10, 0},
                          Case{"word rows, narrow window", 1024, true, 400, 32 - 10, 118 - 50},
                          Case{"fewer rows than fit", 64, false, 400, 0, 70 - 50}}) {
        // Adds the case name to any failure message inside this loop iteration.
        SCOPED_TRACE(c.name);
        TestMemory memory(c.size, c.wordMode);
        HexViewModel& model = memory.model;
        // Replaces the 800 by 160 viewport that TestMemory sets up.
        model.SetViewportSize(c.width, 16 * 10);
        EXPECT_EQ(model.LastFirstRow(), c.lastRow);
        EXPECT_EQ(model.LastFirstColumn(), c.lastColumn);
        // Scrolling far past the end is clamped to LastFirstRow and LastFirstColumn, not stored as
        // given.
        model.ScrollToRow(1 << 20);
        model.ScrollToColumn(1 << 20);
        EXPECT_EQ(model.FirstRow(), c.lastRow);
        EXPECT_EQ(model.FirstColumn(), c.lastColumn);
        // At the last scroll position the final row is the last one painted, so no row is cut off
        // below the memory.
        EXPECT_EQ(model.LastPaintedRow(), model.RowCount() - 1);
        // A window made larger pulls the rows back down.
        model.SetViewportSize(c.width, 16 * 1000);
        EXPECT_EQ(model.FirstRow(), 0);
    }
}

// ---- Characters and Delete ----

TEST(HexViewModelTest, TypingTwoDigitsDefinesAnEmptyCell) {
    // Every cell starts empty with value 0x00, so only the typed digits set the result.
    TestMemory memory(16, false, 0x00, CellMark::MarkEmpty);
    memory.model.GoToAddress(3);
    // The first digit counts as an edit on its own. It writes the high digit and moves the caret
    // to the low digit of the same cell.
    EXPECT_EQ(memory.model.Character('a'), Outcome::Edited);
    EXPECT_EQ(memory.model.CaretNibble(), 1);
    // The second digit completes 0xA5 and marks the cell defined. The caret then moves to cell 4's
    // high digit.
    memory.model.Character('5');
    EXPECT_EQ(memory.Byte(3), 0xA5);
    EXPECT_EQ(memory.Mark(3), CellMark::MarkDefined);
    EXPECT_EQ(memory.Mark(2), CellMark::MarkEmpty);  // byte mode has no partner
    EXPECT_EQ(memory.model.CaretCell(), 4);
    EXPECT_EQ(memory.model.CaretNibble(), 0);
    EXPECT_TRUE(memory.model.IsChanged());
}

// The cell holds 0x5C. After one Right press the caret is on the low digit, so 'F' replaces the C
// and the 5 stays, giving 0x5F. Finishing the low digit moves the caret to the next cell.
TEST(HexViewModelTest, TypingKeepsTheOtherDigit) {
    TestMemory memory(16, false, 0x5C);
    memory.model.GoToAddress(2);
    memory.model.KeyDown(Key::Right, false, false);
    memory.model.Character('F');
    EXPECT_EQ(memory.Byte(2), 0x5F);
    EXPECT_EQ(memory.model.CaretCell(), 3);
}

// In word mode, typing into one byte of a word also defines the other byte. An empty partner gets
// 0x00 in place of its old value 0x77. A partner marked mismatch only becomes defined and keeps
// 0x77.
TEST(HexViewModelTest, WordModeTypingDefinesThePartner) {
    TestMemory memory(16, true, 0x77, CellMark::MarkEmpty);
    memory.marks[7] = CellMark::MarkMismatch;
    memory.model.GoToAddress(4);
    memory.model.Character('1');  // high byte of an empty word
    // Only the high digit changes, and the low digit keeps its 7 from 0x77.
    EXPECT_EQ(memory.Byte(4), 0x17);
    EXPECT_EQ(memory.Byte(5), 0x00);
    EXPECT_EQ(memory.Mark(5), CellMark::MarkDefined);
    memory.model.GoToAddress(6);
    memory.model.Character('2');  // partner 7 was red: defined, its value kept
    EXPECT_EQ(memory.Mark(7), CellMark::MarkDefined);
    EXPECT_EQ(memory.Byte(7), 0x77);
}

// Tab switches to the character area, where each character is stored as its byte value and moves
// the caret one cell. At cell 3, the last cell, the caret does not advance, so '!' overwrites 'z'.
TEST(HexViewModelTest, CharacterAreaStoresTheCharacter) {
    TestMemory memory(4, false, 0x00, CellMark::MarkEmpty);
    memory.model.Character('\t');
    EXPECT_FALSE(memory.model.InHexArea());
    memory.model.GoToAddress(2);
    memory.model.Character('K');
    memory.model.Character('z');
    memory.model.Character('!');  // stays on the last cell
    EXPECT_EQ(memory.Byte(2), 'K');
    EXPECT_EQ(memory.Byte(3), '!');
    EXPECT_EQ(memory.model.CaretCell(), 3);
}

// In the hex area only hex digits edit. Any other character returns Nothing and leaves both the
// bytes and the changed flag alone.
TEST(HexViewModelTest, OtherCharactersInHexAreaAreIgnored) {
    TestMemory memory(4, false);
    EXPECT_EQ(memory.model.Character('g'), Outcome::Nothing);
    EXPECT_EQ(memory.Byte(0), 0x00);
    EXPECT_FALSE(memory.model.IsChanged());
}

// Delete marks the caret cell empty and moves the caret to the next cell's high digit, even when
// it started on the low digit. Backspace moves the caret back one cell and empties that cell.
// Neither one touches the stored value.
TEST(HexViewModelTest, DeleteEmptiesAndMovesOnBackspaceEmptiesThePrevious) {
    TestMemory memory(8, false, 0x12);
    memory.model.GoToAddress(3);
    memory.model.KeyDown(Key::Right, false, false);
    EXPECT_EQ(memory.model.KeyDown(Key::Delete, false, false), Outcome::Edited);
    EXPECT_EQ(memory.Mark(3), CellMark::MarkEmpty);
    EXPECT_EQ(memory.model.CaretCell(), 4);
    EXPECT_EQ(memory.model.CaretNibble(), 0);

    EXPECT_EQ(memory.model.Character('\b'), Outcome::Edited);
    EXPECT_EQ(memory.model.CaretCell(), 3);
    memory.model.Character('\b');
    EXPECT_EQ(memory.Mark(2), CellMark::MarkEmpty);
    EXPECT_EQ(memory.Mark(4), CellMark::MarkDefined);
    EXPECT_EQ(memory.Byte(2), 0x12);  // the value stays, only the mark goes

    // Delete on the last cell still empties it, but the caret has nowhere to move and stays put.
    memory.model.GoToAddress(7);
    memory.model.KeyDown(Key::Delete, false, false);
    EXPECT_EQ(memory.model.CaretCell(), 7);  // the last cell has no next
    // Backspace on cell 0 has no cell before it, so it returns Nothing and not Edited.
    memory.model.GoToAddress(0);
    EXPECT_EQ(memory.model.Character('\b'), Outcome::Nothing);
}

// Every cell starts as a mismatch with value 0x12. Read-only mode returns Refused for typing,
// Backspace, Delete, FillAll, CopyLocations and RemoveMarks. Afterwards both vectors must be
// unchanged, including the mismatch marks that RemoveMarks would otherwise clear.
TEST(HexViewModelTest, ReadOnlyRefusesEveryEdit) {
    TestMemory memory(32, true, 0x12, CellMark::MarkMismatch);
    FakePrompter prompter;
    HexViewModel& model = memory.model;
    model.SetReadOnly(true);
    model.GoToAddress(3);
    EXPECT_EQ(model.Character('A'), Outcome::Refused);
    EXPECT_EQ(model.Character('\b'), Outcome::Refused);
    EXPECT_EQ(model.KeyDown(Key::Delete, false, false), Outcome::Refused);
    EXPECT_EQ(model.FillAll(0, true, prompter), Outcome::Refused);
    EXPECT_EQ(model.CopyLocations(0, 1, 4, 5), Outcome::Refused);
    EXPECT_EQ(model.RemoveMarks(), Outcome::Refused);
    EXPECT_EQ(memory.bytes, std::vector<std::uint8_t>(32, 0x12));
    EXPECT_EQ(memory.marks, std::vector<CellMark>(32, CellMark::MarkMismatch));
    EXPECT_FALSE(model.IsChanged());
    model.KeyDown(Key::Right, false, false);  // moving still works
    EXPECT_EQ(model.CaretNibble(), 1);
}

// A model that was never attached returns Nothing, not Refused, and a mouse click leaves the caret
// on cell 0.
TEST(HexViewModelTest, NoMemoryIgnoresKeysAndCharacters) {
    HexViewModel model;
    EXPECT_EQ(model.Character('1'), Outcome::Nothing);
    EXPECT_EQ(model.KeyDown(Key::Delete, false, false), Outcome::Nothing);
    model.MouseDown(100, 100);
    EXPECT_EQ(model.CaretCell(), 0);
}

// ---- Mouse ----

struct HitCase {
    bool wordMode;
    int x;  // content pixels, characters 8 wide and lines 16 high
    int y;
    // The expected caret cell, its digit, and whether the click landed in the hex area.
    std::int64_t cell;
    int nibble;
    bool inHex;
};

// Names a failing case by its mode and pixel position.
void PrintTo(const HitCase& c, std::ostream* os) { *os << (c.wordMode ? "word" : "byte") << " mode at " << c.x << "," << c.y; }

class MouseHitTest : public ::testing::TestWithParam<HitCase> {};

// 88 bytes make six byte rows (the last one partial) or three word rows.
TEST_P(MouseHitTest, CellUnderThePointer) {
    const HitCase& c = GetParam();
    TestMemory memory(88, c.wordMode);
    memory.model.MouseDown(c.x, c.y);
    EXPECT_EQ(memory.model.CaretCell(), c.cell);
    EXPECT_EQ(memory.model.CaretNibble(), c.nibble);
    EXPECT_EQ(memory.model.InHexArea(), c.inHex);
}

// The column is x / 8. In byte mode, column 5 is cell 0's high digit, 6 its low digit, and the
// blank at 7 also counts as the low digit. Clicks in the address column snap to column 5. Pixel
// 424 (53 * 8), where the characters begin, still counts as the hex area on cell 15. One pixel
// further is the first character. A click below the last row goes to cell 87's low digit. In word
// mode, column 86 on row 1 is the second character of word 16, which is cell 33.
INSTANTIATE_TEST_SUITE_P(
    HexViewModel, MouseHitTest,
    ::testing::Values(HitCase{false, 5 * 8 + 1, 0, 0, 0, true},      // first digit
                      HitCase{false, 6 * 8 + 1, 0, 0, 1, true},      // second digit
                      HitCase{false, 7 * 8 + 1, 0, 0, 1, true},      // the blank counts as low digit
                      HitCase{false, 8 * 8 + 1, 17, 17, 0, true},    // second row
                      HitCase{false, 2 * 8, 0, 0, 0, true},          // address column clamps to column 5
                      HitCase{false, 53 * 8, 0, 15, 1, true},        // the hex area's right edge
                      HitCase{false, 53 * 8 + 1, 16, 16, 0, false},  // first character
                      HitCase{false, 2000, 0, 15, 0, false},         // past the row: last character
                      HitCase{false, 5 * 8, 16 * 9, 87, 1, true},    // below the last row: last cell
                      HitCase{true, 7 * 8 + 1, 0, 1, 0, true},       // low byte of word 0
                      HitCase{true, 8 * 8 + 1, 0, 1, 1, true},
                      HitCase{true, 9 * 8 + 1, 0, 1, 1, true},       // blank after a word
                      HitCase{true, 10 * 8 + 1, 0, 2, 0, true},
                      HitCase{true, 86 * 8 + 1, 16, 33, 0, false}));

// A press followed by a move within the same cell makes no selection. Moving to another cell
// selects from the pressed cell to the current one, and releasing there puts the caret on that
// cell. The next press clears the selection.
TEST(HexViewModelTest, DraggingSelectsReleasingMovesTheCaret) {
    TestMemory memory(64, false);
    HexViewModel& model = memory.model;
    model.MouseDown(8 * 8, 0);  // cell 1
    model.MouseMove(8 * 8 + 2, 0);
    EXPECT_FALSE(model.HasSelection());
    model.MouseMove(5 * 8, 16);  // cell 16
    model.MouseUp(5 * 8, 16);
    EXPECT_EQ(model.SelFirst(), 1);
    EXPECT_EQ(model.SelLast(), 16);
    EXPECT_EQ(model.CaretCell(), 16);
    model.MouseDown(5 * 8, 0);
    EXPECT_FALSE(model.HasSelection());
}

// ---- Fill, Copy locations, Go to address, marks ----

TEST(HexViewModelTest, FillWritesWordsHighByteFirstOrBytes) {
    // Bounds are byte offsets, inclusive: 0 to 7 covers eight bytes and byte 8 keeps 0xEE. With
    // the fourth argument false, 0x1234 is written as words, high byte first. With true, each byte
    // gets 0x34.
    TestMemory memory(16, true, 0xEE);
    FakePrompter prompter;
    memory.model.FillRange(0, 7, 0x1234, false, prompter);
    EXPECT_EQ(std::vector<std::uint8_t>(memory.bytes.begin(), memory.bytes.begin() + 9),
              (std::vector<std::uint8_t>{0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0xEE}));
    memory.model.FillRange(0, 7, 0x34, true, prompter);
    EXPECT_EQ(std::vector<std::uint8_t>(memory.bytes.begin(), memory.bytes.begin() + 9),
              (std::vector<std::uint8_t>{0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0xEE}));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(memory.model.IsChanged());
}

// -3 is clamped to 0 and 40 to the last cell, 0x1F, each with a message and no icon. Empty cells
// become defined, but cell 5 keeps its mismatch mark even though its value is overwritten.
TEST(HexViewModelTest, FillTruncatesItsBoundsWithMessages) {
    TestMemory memory(32, false, 0x00, CellMark::MarkEmpty);
    memory.marks[5] = CellMark::MarkMismatch;
    FakePrompter prompter;
    memory.model.FillRange(-3, 40, 0xAB, true, prompter);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].first, "Lower bound is less than zero and will be truncated to 0.");
    EXPECT_EQ(prompter.messages[1].first,
              "Upper bound of the fill range is bigger than maximum allowed and will be truncated to 0x1F");
    EXPECT_EQ(prompter.messages[1].second, MessageIcon::None);
    EXPECT_EQ(memory.bytes, std::vector<std::uint8_t>(32, 0xAB));
    EXPECT_EQ(memory.Mark(0), CellMark::MarkDefined);
    EXPECT_EQ(memory.Mark(5), CellMark::MarkMismatch);  // still red
}

// A range whose first bound is after its last, or a fill with no selection, returns Nothing and
// changes nothing.
TEST(HexViewModelTest, FillWithFirstAfterLastFillsNothing) {
    TestMemory memory(32, false);
    FakePrompter prompter;
    EXPECT_EQ(memory.model.FillRange(9, 4, 0xAB, true, prompter), Outcome::Nothing);
    EXPECT_EQ(memory.model.FillSelection(0xAB, true, prompter), Outcome::Nothing);
    EXPECT_EQ(memory.bytes, std::vector<std::uint8_t>(32, 0x00));
    EXPECT_FALSE(memory.model.IsChanged());
}

// In the character area each Shift+Right extends the selection by one cell, so two presses from
// cell 3 select cells 3 to 5. The fill covers exactly that range.
TEST(HexViewModelTest, FillSelectionCoversTheSelectedCells) {
    TestMemory memory(32, false);
    FakePrompter prompter;
    memory.model.Character('\t');
    memory.model.GoToAddress(3);
    memory.model.KeyDown(Key::Right, true, false);
    memory.model.KeyDown(Key::Right, true, false);
    memory.model.FillSelection(0x5A, true, prompter);
    EXPECT_EQ(memory.Byte(2), 0x00);
    EXPECT_EQ(memory.Byte(3), 0x5A);
    EXPECT_EQ(memory.Byte(5), 0x5A);
    EXPECT_EQ(memory.Byte(6), 0x00);
}

// The arguments are the source first and last, then the destination first and last. All 16 copied
// cells become defined, although only cell 3 of the source was, and cell 0x20 just past the
// destination stays empty. In word mode the addresses count words, so words 0 and 1 (bytes 0 to 3)
// go to words 4 and 5 (bytes 8 to 11).
TEST(HexViewModelTest, CopyLocationsCopiesUnitsAndDefinesThem) {
    TestMemory data(64, false, 0x00, CellMark::MarkEmpty);
    for (int i = 0; i < 16; ++i) data.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    data.marks[3] = CellMark::MarkDefined;
    EXPECT_EQ(data.model.CopyLocations(0x0, 0xF, 0x10, 0x1F), Outcome::Edited);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(data.Byte(0x10 + i), 0xA0 + i);
        EXPECT_EQ(data.Mark(0x10 + i), CellMark::MarkDefined);
    }
    EXPECT_EQ(data.Mark(0x20), CellMark::MarkEmpty);

    TestMemory code(16, true);
    code.bytes = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    code.model.CopyLocations(0, 1, 4, 5);  // words: bytes 0-3 to 8-11
    EXPECT_EQ(code.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}));
}

// Seven attached bytes hold three whole words and half of word 3, so LastAddress is 3. Copying
// word 0 into word 3 writes only byte 6, and byte 7, which lies beyond the attached size, keeps
// 0xEE.
TEST(HexViewModelTest, CopyLocationsStaysInsideAnOddSizedWordMemory) {
    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 0xEE};  // the last byte lies outside
    std::vector<CellMark> marks(8, CellMark::MarkDefined);
    HexViewModel model;
    model.SetWordMode(true);
    model.Attach(bytes.data(), marks.data(), 7);
    EXPECT_EQ(model.LastAddress(), 3);
    model.CopyLocations(0, 0, 3, 3);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 1, 0xEE}));
}

// Cell 0x200 is on word row 0x200 / 32 = 16. The view scrolls until that row is the last of the
// ten visible, so the first row becomes 7. Addresses past either end clamp to cells 1023 and 0,
// and going to 0 scrolls back to the top.
TEST(HexViewModelTest, GoToAddressClampsAndScrolls) {
    TestMemory memory(1024, true);
    memory.model.KeyDown(Key::Right, false, false);
    memory.model.GoToAddress(0x200);
    EXPECT_EQ(memory.model.CaretCell(), 0x200);
    EXPECT_EQ(memory.model.CaretNibble(), 1);  // the digit is kept
    EXPECT_EQ(memory.model.FirstRow(), 0x200 / 32 - 9);
    memory.model.GoToAddress(5000);
    EXPECT_EQ(memory.model.CaretCell(), 1023);
    memory.model.GoToAddress(-4);
    EXPECT_EQ(memory.model.CaretCell(), 0);
    EXPECT_EQ(memory.model.FirstRow(), 0);
}

// Mismatch marks turn into defined and empty marks stay empty. The bytes are untouched, and the
// changed flag stays off.
TEST(HexViewModelTest, RemoveMarksTurnsRedCellsBackKeepingValues) {
    TestMemory memory(8, false, 0x42);
    memory.marks[1] = CellMark::MarkMismatch;
    memory.marks[2] = CellMark::MarkEmpty;
    memory.marks[6] = CellMark::MarkMismatch;
    memory.model.RemoveMarks();
    EXPECT_EQ(memory.marks, (std::vector<CellMark>{CellMark::MarkDefined, CellMark::MarkDefined, CellMark::MarkEmpty,
                                                   CellMark::MarkDefined, CellMark::MarkDefined, CellMark::MarkDefined,
                                                   CellMark::MarkDefined, CellMark::MarkDefined}));
    EXPECT_EQ(memory.bytes, std::vector<std::uint8_t>(8, 0x42));
    EXPECT_FALSE(memory.model.IsChanged());
}

// Without a selection the text is empty. Cells 1 to 5 are then selected from the character area.
// The text stops before the first zero byte, cell 3, and once that byte is replaced by 'D' it runs
// to the end of the selection.
TEST(HexViewModelTest, SelectedTextEndsAtTheFirstZeroByte) {
    TestMemory memory(8, false);
    memory.bytes = {'x', 'A', 'B', 0, 'C', 'y', 0, 0};
    EXPECT_EQ(memory.model.SelectedText(), "");
    memory.model.Character('\t');
    memory.model.GoToAddress(1);
    for (int i = 0; i < 4; ++i) memory.model.KeyDown(Key::Right, true, false);
    EXPECT_EQ(memory.model.SelectedText(), "AB");
    memory.bytes[3] = 'D';
    EXPECT_EQ(memory.model.SelectedText(), "ABDCy");
}

// Cell 0x21 is the second byte of the word at bytes 0x20 and 0x21, so the address shown is the
// word address 0x20 / 2 = 0x0010 and the value is the whole word. The mark named is the mark of
// the caret cell itself. An empty byte cell shows "--".
TEST(HexViewModelTest, CaretDescriptionNamesAddressValueAndMark) {
    TestMemory code(64, true, 0xFF);
    code.bytes[0x20] = 0x3F;
    code.model.GoToAddress(0x21);
    EXPECT_EQ(code.model.CaretDescription(), "0x0010: 3FFF defined");
    code.marks[0x21] = CellMark::MarkMismatch;
    EXPECT_EQ(code.model.CaretDescription(), "0x0010: 3FFF mismatch");

    TestMemory data(16, false, 0x00, CellMark::MarkEmpty);
    data.model.GoToAddress(5);
    EXPECT_EQ(data.model.CaretDescription(), "0x0005: -- empty");
}

}  // namespace
}  // namespace korvane
