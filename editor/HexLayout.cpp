#include "editor/HexLayout.h"

namespace korvane {

HexLayout::HexHit HexLayout::HexCellAt(int column) const {
    const int offset = column - kAddressColumns;
    if (!wordMode_) {
        const int digit = offset % 3;  // 2 is the blank after the cell
        return {offset / 3, digit == 0 ? 0 : 1};
    }
    // A word is five columns: high cell's two digits, low cell's two digits, a blank.
    const int inWord = offset % 5;
    const int cell = 2 * (offset / 5) + (inWord / 2 < 1 ? inWord / 2 : 1);
    return {cell, inWord < 4 ? inWord % 2 : 1};
}

}  // namespace korvane
