/*
 * Holds the caret, selection, scroll position and edit rules for a byte buffer and a parallel mark
 * array that it does not own. Keys, typed characters, content-pixel mouse positions and the Edit
 * commands change the caret, bytes and marks, and each edit reports an Outcome (Nothing, Edited or
 * Refused) to the caller. HexLayout maps cells to text columns, and SetMetrics and SetViewportSize
 * supply the pixel sizes that hit testing and scrolling divide by. Attach resets caret and
 * selection; every entry point checks size_ first, so nothing touches the buffers while none are
 * attached.
 */
#include "editor/HexViewModel.h"

#include "editor/FindBytes.h"
#include "image/Prompter.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsMovement(HexViewModel::Key key) {
    using Key = HexViewModel::Key;
    switch (key) {
    case Key::Left: case Key::Right: case Key::Up: case Key::Down:
    case Key::PageUp: case Key::PageDown: case Key::Home: case Key::End:
        return true;
    default:
        return false;
    }
}

// Bytes outside 0x20..0x7E show as '.' in the character area.
char Printable(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

const char* MarkName(CellMark mark) {
    switch (mark) {
    case CellMark::MarkEmpty: return "empty";
    case CellMark::MarkDefined: return "defined";
    case CellMark::MarkMismatch: return "mismatch";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

}  // namespace

void HexViewModel::Attach(std::uint8_t* bytes, CellMark* marks, std::int64_t size) {
    bytes_ = bytes;
    marks_ = marks;
    // A null buffer or mark array gives size zero, which every later size_ guard turns into a
    // no-op.
    size_ = bytes && marks ? size : 0;
    caretCell_ = 0;
    caretNibble_ = 0;
    ClearSelection();
    ClampScroll();
}

void HexViewModel::SetWordMode(bool wordMode) {
    layout_ = HexLayout(wordMode);
    ClampScroll();
}

int HexViewModel::CaretColumn() const {
    const int inRow = static_cast<int>(caretCell_ % layout_.BytesPerRow());
    // In the hex area the second nibble sits one column right of the first; the character area has
    // one column per cell.
    return inHexArea_ ? layout_.HexColumn(inRow) + caretNibble_ : layout_.CharColumn(inRow);
}

void HexViewModel::SetMetrics(int charWidth, int lineHeight) {
    // Clamped to at least 1 so the divisions in SetViewportSize and CellAt never divide by zero.
    charWidth_ = std::max(charWidth, 1);
    lineHeight_ = std::max(lineHeight, 1);
}

void HexViewModel::SetViewportSize(int widthPixels, int heightPixels) {
    rowsThatFit_ = std::max(heightPixels, 0) / lineHeight_;
    columnsThatFit_ = std::max(widthPixels, 0) / charWidth_;
    ClampScroll();
}

void HexViewModel::ScrollToRow(std::int64_t row) {
    firstRow_ = row;
    ClampScroll();
}

void HexViewModel::ScrollToColumn(int column) {
    firstColumn_ = column;
    ClampScroll();
}

std::int64_t HexViewModel::LastFirstRow() const {
    // With 100 rows and 30 that fit, row 70 is the last first row; with fewer rows than fit it is
    // 0, and a zero-height viewport still lets the last row be first.
    return std::max<std::int64_t>(RowCount() - std::max(rowsThatFit_, 1), 0);
}

int HexViewModel::LastFirstColumn() const { return std::max(layout_.RowWidth() - std::max(columnsThatFit_, 1), 0); }

void HexViewModel::ClampScroll() {
    firstRow_ = std::clamp<std::int64_t>(firstRow_, 0, LastFirstRow());
    firstColumn_ = std::clamp(firstColumn_, 0, LastFirstColumn());
}

std::int64_t HexViewModel::LastPaintedRow() const {
    // One past the rows that fit, so a partly shown row is painted too: first row 10 with 20
    // fitting paints up to row 30, capped at the last row.
    return std::min(firstRow_ + rowsThatFit_, RowCount() - 1);
}

void HexViewModel::ScrollCaretIntoView() {
    const std::int64_t row = caretCell_ / layout_.BytesPerRow();
    // With 20 rows fitting and first row 0, a caret on row 25 sets the first row to 6, putting the
    // caret on the last fitting row.
    if (row < firstRow_)
        firstRow_ = row;
    else if (row > firstRow_ + rowsThatFit_ - 1)
        firstRow_ = row - std::max(rowsThatFit_ - 1, 0);
    ClampScroll();
}

void HexViewModel::MoveCaret(std::int64_t cell, int nibble) {
    caretCell_ = cell;
    caretNibble_ = nibble;
}

// The caret movement of one movement key.
void HexViewModel::Move(Key key, bool ctrl) {
    // Left and Right step nibbles in the hex area and whole cells in the character area; Up and
    // Down keep the nibble and stay put when the row above or below would leave the memory.
    const std::int64_t perRow = layout_.BytesPerRow();
    const std::int64_t last = size_ - 1;
    switch (key) {
    case Key::Right:
        if (!inHexArea_) {
            if (caretCell_ < last) MoveCaret(caretCell_ + 1, caretNibble_);
        } else if (caretNibble_ == 0) {
            caretNibble_ = 1;
        } else if (caretCell_ < last) {
            MoveCaret(caretCell_ + 1, 0);
        }
        break;
    case Key::Left:
        if (!inHexArea_) {
            if (caretCell_ > 0) MoveCaret(caretCell_ - 1, caretNibble_);
        } else if (caretNibble_ == 1) {
            caretNibble_ = 0;
        } else if (caretCell_ > 0) {
            MoveCaret(caretCell_ - 1, 1);
        }
        break;
    case Key::Up:
        if (caretCell_ - perRow >= 0) caretCell_ -= perRow;
        break;
    case Key::Down:
        if (caretCell_ + perRow <= last) caretCell_ += perRow;
        break;
    case Key::PageUp:
    case Key::PageDown: {
        // PageDown shrinks the step until it lands within size_ and then clamps to the last cell:
        // size 100, 16 per row, caret 50, 5 rows fitting gives 4 rows (114) and then 3 rows, caret
        // 98. With one row or fewer fitting it does not move.
        std::int64_t rows = rowsThatFit_ - 1;
        if (key == Key::PageDown) {
            while (rows > 0 && caretCell_ + rows * perRow > size_) --rows;
        } else {
            while (rows > 0 && caretCell_ - rows * perRow < 0) --rows;
        }
        if (rows > 0) {
            const std::int64_t step = key == Key::PageDown ? rows * perRow : -rows * perRow;
            caretCell_ = std::clamp<std::int64_t>(caretCell_ + step, 0, last);
        }
        break;
    }
    case Key::Home:
        MoveCaret(ctrl ? 0 : caretCell_ - caretCell_ % perRow, 0);
        break;
    case Key::End:
        // End goes to the row's last cell, or the memory's last on a short row, with the caret on
        // the second nibble.
        MoveCaret(ctrl ? last : std::min(caretCell_ - caretCell_ % perRow + perRow - 1, last), 1);
        break;
    default:
        break;
    }
}

HexViewModel::Outcome HexViewModel::KeyDown(Key key, bool shift, bool ctrl) {
    // A lone modifier key returns here, so pressing Shift does not clear the selection.
    if (size_ <= 0 || key == Key::Modifier) return Outcome::Nothing;
    const bool movement = IsMovement(key);
    if (movement && shift) {
        // The first shifted move anchors the selection at the caret's cell before the move.
        if (selFirst_ == -1) selFirst_ = selAnchor_ = caretCell_;
    } else {
        ClearSelection();
    }

    Outcome outcome = Outcome::Nothing;
    if (movement) {
        Move(key, ctrl);
        if (shift && caretCell_ != selFirst_ && caretCell_ != selLast_) {
            // The range spans anchor and caret whichever way the caret went: anchor 10, caret 4
            // gives 4..10.
            selFirst_ = std::min(selAnchor_, caretCell_);
            selLast_ = std::max(selAnchor_, caretCell_);
        }
    } else if (key == Key::Delete) {
        if (readOnly_) return Outcome::Refused;
        // Delete empties the mark but leaves the byte, then steps right, staying on the last cell
        // at the end.
        marks_[caretCell_] = CellMark::MarkEmpty;
        MoveCaret(std::min(caretCell_ + 1, size_ - 1), 0);
        outcome = Edit();
    }
    ScrollCaretIntoView();
    return outcome;
}

HexViewModel::Outcome HexViewModel::Edit() {
    // Every edit path returns through here, which sets the flag IsChanged reports.
    changed_ = true;
    return Outcome::Edited;
}

void HexViewModel::SetCell(std::int64_t cell, std::uint8_t value) {
    bytes_[cell] = value;
    marks_[cell] = CellMark::MarkDefined;
    DefinePartner(cell);
}

// In word mode a typed byte makes its whole word a value: the other byte of the word
// loses a mismatch mark, and an empty one becomes 00.
void HexViewModel::DefinePartner(std::int64_t cell) {
    if (!WordMode()) return;
    // cell ^ 1 pairs 6 with 7; an odd-sized memory's last byte has no partner and is skipped.
    const std::int64_t partner = cell ^ 1;
    if (partner >= size_) return;
    // Only an empty partner is zeroed; a defined partner keeps its value.
    if (marks_[partner] == CellMark::MarkEmpty) bytes_[partner] = 0x00;
    marks_[partner] = CellMark::MarkDefined;
}

void HexViewModel::AdvanceAfterTyping() {
    // After the first nibble the caret stays on the cell for the second; otherwise it moves to the
    // next cell's first nibble, or stays on the last cell.
    if (inHexArea_ && caretNibble_ == 0) {
        caretNibble_ = 1;
        return;
    }
    if (caretCell_ < size_ - 1) MoveCaret(caretCell_ + 1, 0);
}

HexViewModel::Outcome HexViewModel::Character(std::uint8_t ch) {
    if (size_ <= 0) return Outcome::Nothing;
    Outcome outcome = Outcome::Nothing;
    if (ch == '\t') {
        inHexArea_ = !inHexArea_;
    } else if (ch == '\b') {
        // Backspace at cell 0 returns Nothing before the read-only check, so it is not reported as
        // refused.
        if (caretCell_ == 0) return Outcome::Nothing;
        if (readOnly_) return Outcome::Refused;
        // The caret moves left first, and the cell it lands on is the one emptied.
        MoveCaret(caretCell_ - 1, 0);
        marks_[caretCell_] = CellMark::MarkEmpty;
        outcome = Edit();
    } else if (inHexArea_) {
        const int digit = HexDigitValue(static_cast<char>(ch));
        // Non-hex characters are ignored rather than refused.
        if (digit < 0) return Outcome::Nothing;
        if (readOnly_) return Outcome::Refused;
        const std::uint8_t old = bytes_[caretCell_];
        // Old byte 0x3F with digit A gives 0xAF on the first nibble and 0x3A on the second.
        const auto value = static_cast<std::uint8_t>(
            caretNibble_ == 0 ? (digit << 4) | (old & 0x0F) : (old & 0xF0) | digit);
        SetCell(caretCell_, value);
        AdvanceAfterTyping();
        outcome = Edit();
    } else {
        if (readOnly_) return Outcome::Refused;
        // In the character area the typed byte is stored as it is.
        SetCell(caretCell_, ch);
        AdvanceAfterTyping();
        outcome = Edit();
    }
    ScrollCaretIntoView();
    return outcome;
}

HexViewModel::Hit HexViewModel::CellAt(int x, std::int64_t y) const {
    // x and y are content pixels; x up to the character area's left edge counts as hex.
    const bool inHex = x <= layout_.CharAreaColumn() * charWidth_;
    int column = std::clamp(x / charWidth_, HexLayout::kAddressColumns, layout_.LastCharColumn());
    // The edge itself belongs to the hex area; keep it on the row's last hex cell.
    if (inHex) column = std::min(column, layout_.CharAreaColumn() - 1);
    else column = std::max(column, layout_.CharAreaColumn());
    const std::int64_t row = std::max<std::int64_t>(y / lineHeight_, 0);
    const std::int64_t rowStart = row * layout_.BytesPerRow();

    Hit hit{0, 0, inHex};
    if (inHex) {
        const HexLayout::HexHit inRow = layout_.HexCellAt(column);
        hit.cell = rowStart + inRow.cellInRow;
        hit.nibble = inRow.nibble;
    } else {
        hit.cell = rowStart + (column - layout_.CharAreaColumn());
        // A character-area hit keeps the current nibble, since it has no nibble of its own.
        hit.nibble = caretNibble_;
    }
    // A point past the last cell lands on it, on the second nibble in the hex area.
    if (hit.cell > size_ - 1) {
        hit.cell = size_ - 1;
        if (inHex) hit.nibble = 1;
    }
    return hit;
}

void HexViewModel::MouseDown(int x, std::int64_t y) {
    if (size_ <= 0) return;
    // A press clears the selection and then places the caret exactly as a release does.
    ClearSelection();
    MouseUp(x, y);
}

void HexViewModel::MouseUp(int x, std::int64_t y) {
    if (size_ <= 0) return;
    const Hit hit = CellAt(x, y);
    inHexArea_ = hit.inHex;
    MoveCaret(hit.cell, hit.nibble);
}

void HexViewModel::MouseMove(int x, std::int64_t y) {
    if (size_ <= 0) return;
    const Hit hit = CellAt(x, y);
    // The caret stays at the press point as anchor; the selection spans it and the cell under the
    // pointer, and is left as it is while the pointer is on the caret's cell.
    if (hit.cell == caretCell_) return;
    selAnchor_ = caretCell_;
    selFirst_ = std::min(caretCell_, hit.cell);
    selLast_ = std::max(caretCell_, hit.cell);
}

HexViewModel::Outcome HexViewModel::FillRange(std::int64_t first, std::int64_t last, std::uint16_t value,
                                              bool byteFlag, Prompter& prompter) {
    if (size_ <= 0) return Outcome::Nothing;
    if (readOnly_) return Outcome::Refused;
    if (first < 0) {
        prompter.ShowMessage("Lower bound is less than zero and will be truncated to 0.", MessageIcon::None);
        first = 0;
    }
    if (last >= size_) {
        last = size_ - 1;
        // Both bounds are clamped with a message before the range is checked, so a caller may pass
        // a wide range.
        prompter.ShowMessage(FormatText("Upper bound of the fill range is bigger than maximum allowed and will be "
                                        "truncated to 0x%llX",
                                        static_cast<unsigned long long>(last)),
                             MessageIcon::None);
    }
    if (first > last) return Outcome::Nothing;
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    for (std::int64_t cell = first; cell <= last; ++cell) {
        // In word mode even cells take the high byte and odd cells the low one (0x3FFF gives 3F,
        // FF); byteFlag writes the low byte to every cell.
        bytes_[cell] = byteFlag || cell % 2 == 1 ? low : high;
        // Empty cells become defined; a mismatch mark stays.
        if (marks_[cell] == CellMark::MarkEmpty) marks_[cell] = CellMark::MarkDefined;
    }
    return Edit();
}

HexViewModel::Outcome HexViewModel::FillAll(std::uint16_t value, bool byteFlag, Prompter& prompter) {
    // With a positive size these bounds never trigger the truncation messages.
    return FillRange(0, size_ - 1, value, byteFlag, prompter);
}

HexViewModel::Outcome HexViewModel::FillSelection(std::uint16_t value, bool byteFlag, Prompter& prompter) {
    if (!HasSelection()) return Outcome::Nothing;
    // Selection bounds are byte cells, inclusive.
    return FillRange(selFirst_, selLast_, value, byteFlag, prompter);
}

HexViewModel::Outcome HexViewModel::CopyLocations(std::int64_t fromStart, std::int64_t fromEnd,
                                                  std::int64_t toStart, std::int64_t toEnd) {
    if (size_ <= 0) return Outcome::Nothing;
    if (readOnly_) return Outcome::Refused;
    const std::int64_t unit = WordMode() ? 2 : 1;
    // Bounds are in view units and the shorter range sets the count: in word mode 2..3 to 10..20
    // copies two words, bytes 4..7 to 20..23.
    const std::int64_t count = std::min(fromEnd - fromStart, toEnd - toStart) + 1;
    bool copied = false;
    for (std::int64_t i = 0; i < count; ++i) {
        for (std::int64_t b = 0; b < unit; ++b) {
            const std::int64_t from = (fromStart + i) * unit + b;
            const std::int64_t to = (toStart + i) * unit + b;
            // The dialog keeps both ranges inside the memory; an odd-sized memory in word
            // mode still has half a word at its end.
            if (from < 0 || to < 0 || from >= size_ || to >= size_) continue;
            bytes_[to] = bytes_[from];
            // Each copied target becomes defined whatever the source's mark was.
            marks_[to] = CellMark::MarkDefined;
            copied = true;
        }
    }
    // When every byte fell outside the memory, nothing is reported as edited.
    return copied ? Edit() : Outcome::Nothing;
}

void HexViewModel::GoToAddress(std::int64_t cell) {
    if (size_ <= 0) return;
    // The cell is a byte offset; the nibble and selection are left unchanged.
    caretCell_ = std::clamp<std::int64_t>(cell, 0, size_ - 1);
    ScrollCaretIntoView();
}

HexViewModel::Outcome HexViewModel::Paste(std::string_view text) {
    if (size_ <= 0 || text.empty()) return Outcome::Nothing;
    if (readOnly_) return Outcome::Refused;
    // Text beyond the cells from the caret to the end is dropped.
    std::int64_t room = size_ - caretCell_;
    if (inHexArea_) {
        const auto bytes = ParseHexBytes(text);
        // Text that does not parse as hex bytes is refused before any byte changes.
        if (!bytes) return Outcome::Refused;
        // Each byte as its two typed digits leave it: the word's partner defined, the caret on.
        for (std::size_t i = 0; i < bytes->size() && room-- > 0; ++i) {
            SetCell(caretCell_, (*bytes)[i]);
            // Setting the second nibble makes AdvanceAfterTyping move to the next cell's first
            // nibble.
            caretNibble_ = 1;
            AdvanceAfterTyping();
        }
    } else {
        for (std::size_t i = 0; i < text.size() && room-- > 0; ++i) {
            SetCell(caretCell_, static_cast<std::uint8_t>(text[i]));
            AdvanceAfterTyping();
        }
    }
    ScrollCaretIntoView();
    return Edit();
}

HexViewModel::Outcome HexViewModel::RemoveMarks() {
    if (size_ <= 0) return Outcome::Nothing;
    if (readOnly_) return Outcome::Refused;
    // Mismatch marks become defined and bytes stay; returning Nothing leaves the change flag
    // untouched.
    std::replace(marks_, marks_ + size_, CellMark::MarkMismatch, CellMark::MarkDefined);
    return Outcome::Nothing;
}

std::string HexViewModel::SelectedText() const {
    if (!HasSelection()) return {};
    const std::uint8_t* first = bytes_ + selFirst_;
    const std::uint8_t* last = bytes_ + selLast_ + 1;
    // The inclusive selection is cut at its first zero byte, so a selection starting with 00 gives
    // an empty string.
    const std::uint8_t* end = std::find(first, last, std::uint8_t{0});
    return std::string(first, end);
}

std::string HexViewModel::RowText(std::int64_t row) const {
    std::string text(static_cast<std::size_t>(layout_.LastCharColumn() + 1), ' ');
    // The address column is row times 16, kept to four hex digits: row 0x1234 shows 2340.
    const auto address = static_cast<std::uint32_t>((row * 16) & 0xFFFF);
    for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = kHexDigits[(address >> (12 - 4 * i)) & 0xF];
    const int perRow = layout_.BytesPerRow();
    for (int k = 0; k < perRow; ++k) {
        const std::int64_t cell = row * perRow + k;
        // Cells past the end on the last row stay blank.
        if (cell >= size_) break;
        const auto hex = static_cast<std::size_t>(layout_.HexColumn(k));
        const auto chr = static_cast<std::size_t>(layout_.CharColumn(k));
        if (marks_[cell] == CellMark::MarkEmpty) {
            // An empty cell shows "--" and '-' whatever its byte; byte 0x41 otherwise shows "41"
            // and 'A'.
            text[hex] = text[hex + 1] = text[chr] = '-';
        } else {
            text[hex] = kHexDigits[bytes_[cell] >> 4];
            text[hex + 1] = kHexDigits[bytes_[cell] & 0xF];
            text[chr] = Printable(bytes_[cell]);
        }
    }
    return text;
}

std::string HexViewModel::CaretDescription() const {
    if (size_ <= 0) return {};
    // In word mode the description covers the even cell and its partner: caret 0x21 reads cells
    // 0x20 and 0x21 and shows address 0x0010.
    const std::int64_t first = WordMode() ? caretCell_ & ~std::int64_t{1} : caretCell_;
    const std::int64_t last = WordMode() ? std::min(first + 1, size_ - 1) : first;
    std::string value;
    for (std::int64_t cell = first; cell <= last; ++cell) {
        if (marks_[cell] == CellMark::MarkEmpty) {
            value += "--";
        } else {
            value += kHexDigits[bytes_[cell] >> 4];
            value += kHexDigits[bytes_[cell] & 0xF];
        }
    }
    const auto address = static_cast<unsigned long long>(WordMode() ? caretCell_ / 2 : caretCell_);
    // The mark named is the caret cell's own, even when the word's other byte has a different
    // mark.
    return FormatText("0x%04llX: %s %s", address, value.c_str(), MarkName(marks_[caretCell_]));
}

}  // namespace korvane
