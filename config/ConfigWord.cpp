#include "config/ConfigWord.h"

#include "image/HexDoc.h"

namespace korvane {

// Both bytes must be there: a memory that ends on the high byte holds no usable word.
bool IsConfigWordUsable(const CHexDoc& doc, std::uint32_t wordIndex) {
    const ImageMemory& special = doc.Special();
    const std::uint64_t lowByte = 2ULL * wordIndex + 1;
    return lowByte < special.bytes.size() && lowByte < special.marks.size();
}

std::uint16_t ReadConfigWord(const CHexDoc& doc, std::uint32_t wordIndex) {
    if (!IsConfigWordUsable(doc, wordIndex)) return 0;
    const std::vector<std::uint8_t>& bytes = doc.Special().bytes;
    const std::size_t at = 2 * static_cast<std::size_t>(wordIndex);
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

bool StoreConfigWord(CHexDoc& doc, std::uint32_t wordIndex, std::uint16_t word) {
    if (!IsConfigWordUsable(doc, wordIndex)) return false;
    ImageMemory& special = doc.Special();
    const std::size_t at = 2 * static_cast<std::size_t>(wordIndex);
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)};
    // A new value, or a word the image did not hold yet, is a change a save must keep.
    for (std::size_t i = 0; i < 2; ++i) {
        if (special.bytes[at + i] != bytes[i] || special.marks[at + i] == CellMark::MarkEmpty) doc.SetModified();
        special.bytes[at + i] = bytes[i];
        special.marks[at + i] = CellMark::MarkDefined;
    }
    return true;
}

}  // namespace korvane
