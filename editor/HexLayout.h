#pragma once

#include <cstdint>

namespace korvane {

// Where things sit in one row of the hex view, in character columns. Byte mode shows 16
// cells a row as "XX "; word mode 32 cells a row, two cells a word, as "XXXX ".
class HexLayout {
public:
    static constexpr int kAddressColumns = 5;  // four digits and a blank

    explicit HexLayout(bool wordMode = false) : wordMode_(wordMode) {}

    bool WordMode() const { return wordMode_; }
    int BytesPerRow() const { return wordMode_ ? 32 : 16; }
    // First digit of hex cell k of a row.
    int HexColumn(int k) const { return kAddressColumns + (wordMode_ ? 5 * k / 2 : 3 * k); }
    // The character area starts right after the hex area; this is also its right edge.
    int CharAreaColumn() const { return HexColumn(BytesPerRow()); }
    int CharColumn(int k) const { return CharAreaColumn() + k; }
    int LastCharColumn() const { return CharColumn(BytesPerRow() - 1); }
    int RowWidth() const { return wordMode_ ? 3 * BytesPerRow() + BytesPerRow() / 2 + 6 : 4 * BytesPerRow() + 6; }
    std::int64_t RowCount(std::int64_t size) const { return (size + BytesPerRow() - 1) / BytesPerRow(); }

    // A column of the hex area as a cell of the row (0 .. BytesPerRow-1) and a digit
    // (0 high, 1 low); the blank after a cell counts as its low digit.
    struct HexHit {
        int cellInRow;
        int nibble;
    };
    HexHit HexCellAt(int column) const;

private:
    bool wordMode_;
};

}  // namespace korvane
