#pragma once

#include "catalogue/MemoryTypes.h"
#include "editor/HexLayout.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

class Prompter;

// One memory shown as hex rows, without a window: caret, selection, scrolling, and every
// key, character, mouse and Edit-command rule of the hex view. The widget turns events
// into these calls and paints what the model says. The buffer and marks belong to the
// document; the model only points at them.
class HexViewModel {
public:
    enum class Outcome { Nothing, Edited, Refused };
    // Key-down events; Modifier is Shift, Ctrl, Alt or Meta on their own.
    enum class Key { Left, Right, Up, Down, PageUp, PageDown, Home, End, Delete, Modifier, Other };

    void Attach(std::uint8_t* bytes, CellMark* marks, std::int64_t size);
    void SetWordMode(bool wordMode);
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool IsReadOnly() const { return readOnly_; }

    const HexLayout& Layout() const { return layout_; }
    bool WordMode() const { return layout_.WordMode(); }
    std::int64_t Size() const { return size_; }
    std::int64_t RowCount() const { return layout_.RowCount(size_); }
    CellMark MarkAt(std::int64_t cell) const { return marks_[cell]; }
    // Highest address in the view's units: bytes, or words in word mode.
    std::int64_t LastAddress() const { return WordMode() ? (size_ - 1) / 2 : size_ - 1; }

    std::int64_t CaretCell() const { return caretCell_; }
    int CaretNibble() const { return caretNibble_; }
    bool InHexArea() const { return inHexArea_; }
    // Column of the caret in the row: the digit under it, or its character.
    int CaretColumn() const;

    std::int64_t SelFirst() const { return selFirst_; }
    std::int64_t SelLast() const { return selLast_; }
    // Both ends set: a first Shift press only anchors, it selects nothing yet.
    bool HasSelection() const { return selFirst_ >= 0 && selLast_ >= 0; }
    bool IsSelected(std::int64_t cell) const { return HasSelection() && cell >= selFirst_ && cell <= selLast_; }
    void ClearSelection() { selFirst_ = selLast_ = selAnchor_ = -1; }

    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // Window geometry: pixels of one character and one line, and what fits in the window.
    void SetMetrics(int charWidth, int lineHeight);
    void SetViewportSize(int widthPixels, int heightPixels);
    int CharWidth() const { return charWidth_; }
    int LineHeight() const { return lineHeight_; }
    int RowsThatFit() const { return rowsThatFit_; }
    int ColumnsThatFit() const { return columnsThatFit_; }
    std::int64_t FirstRow() const { return firstRow_; }
    int FirstColumn() const { return firstColumn_; }
    void ScrollToRow(std::int64_t row);
    void ScrollToColumn(int column);
    // The farthest the view scrolls: the last row at the bottom of the window, the end of the
    // rows at its right edge. Before the window has a size, one row or column still shows.
    std::int64_t LastFirstRow() const;
    int LastFirstColumn() const;
    // Rows painted: the visible ones plus one, never past the last row.
    std::int64_t LastPaintedRow() const;

    Outcome KeyDown(Key key, bool shift, bool ctrl);
    Outcome Character(std::uint8_t ch);
    // Pointer positions in content pixels (the scroll offset already added).
    void MouseDown(int x, std::int64_t y);
    void MouseMove(int x, std::int64_t y);
    void MouseUp(int x, std::int64_t y);

    // Byte offsets, clamped to the memory with a message.
    Outcome FillRange(std::int64_t first, std::int64_t last, std::uint16_t value, bool byteFlag, Prompter& prompter);
    Outcome FillAll(std::uint16_t value, bool byteFlag, Prompter& prompter);
    Outcome FillSelection(std::uint16_t value, bool byteFlag, Prompter& prompter);
    // Addresses in the view's units (words in word mode).
    Outcome CopyLocations(std::int64_t fromStart, std::int64_t fromEnd, std::int64_t toStart, std::int64_t toEnd);
    void GoToAddress(std::int64_t cell);
    Outcome RemoveMarks();
    // Clipboard text typed in at the caret's cell: hex digits in the hex area (spaces and
    // commas between bytes; anything else refuses it), the characters themselves in the
    // character area. What passes the memory's end is left out.
    Outcome Paste(std::string_view text);

    // The selected bytes as clipboard text: they end at the first 0x00.
    std::string SelectedText() const;
    // One row as shown: address, hex cells, characters.
    std::string RowText(std::int64_t row) const;
    // What a screen reader says about the caret: "0x0010: 3FFF defined".
    std::string CaretDescription() const;

private:
    struct Hit {
        std::int64_t cell;
        int nibble;
        bool inHex;
    };
    Hit CellAt(int x, std::int64_t y) const;
    void Move(Key key, bool ctrl);
    void MoveCaret(std::int64_t cell, int nibble);
    void ScrollCaretIntoView();
    void ClampScroll();
    void SetCell(std::int64_t cell, std::uint8_t value);
    void DefinePartner(std::int64_t cell);
    void AdvanceAfterTyping();
    Outcome Edit();

    std::uint8_t* bytes_ = nullptr;
    CellMark* marks_ = nullptr;
    std::int64_t size_ = 0;
    HexLayout layout_;
    bool readOnly_ = false;

    bool inHexArea_ = true;
    std::int64_t caretCell_ = 0;
    int caretNibble_ = 0;
    bool changed_ = false;
    std::int64_t selFirst_ = -1;
    std::int64_t selLast_ = -1;
    std::int64_t selAnchor_ = -1;

    int charWidth_ = 8;
    int lineHeight_ = 16;
    int rowsThatFit_ = 0;
    int columnsThatFit_ = 0;
    std::int64_t firstRow_ = 0;
    int firstColumn_ = 0;
};

}  // namespace korvane
