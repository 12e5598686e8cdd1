#pragma once

#include "catalogue/MemoryTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class CHexDoc;

// One tab of the memory tabs view: which memory, its caption, and how it is shown.
struct MemoryTab {
    MemoryType memory;
    std::string label;
    bool wordMode;

    bool operator==(const MemoryTab&) const = default;
};

// The tabs of a document, Code, Data, Special, skipping absent memories. The image's own
// device decides the 93XX x16 case: its Code memory is captioned "Data", and a Data memory it
// was given (a binary image laid out for it) is shown in words.
std::vector<MemoryTab> BuildMemoryTabs(const CHexDoc& doc);

// Addresses in a memory's own units (words for Code and Special, bytes for Data) against
// the byte offsets of its view.
struct OffsetRange {
    std::int64_t first;
    std::int64_t last;
};
// A fill of words covers both bytes of the first and of the last word.
constexpr OffsetRange FillRangeOffsets(MemoryType type, std::int64_t first, std::int64_t last) {
    return HoldsWords(type) ? OffsetRange{2 * first, 2 * last + 1} : OffsetRange{first, last};
}
constexpr std::int64_t GoToOffset(MemoryType type, std::int64_t address) {
    return HoldsWords(type) ? 2 * address : address;
}
constexpr OffsetRange SelectionAddresses(MemoryType type, std::int64_t selFirst, std::int64_t selLast) {
    return HoldsWords(type) ? OffsetRange{selFirst / 2, selLast / 2} : OffsetRange{selFirst, selLast};
}

}  // namespace korvane
