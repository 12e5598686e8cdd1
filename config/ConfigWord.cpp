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
    special.bytes[at] = static_cast<std::uint8_t>(word >> 8);
    special.bytes[at + 1] = static_cast<std::uint8_t>(word & 0xFF);
    special.marks[at] = CellMark::MarkDefined;
    special.marks[at + 1] = CellMark::MarkDefined;
    return true;
}

}  // namespace korvane
