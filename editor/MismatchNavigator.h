#pragma once

#include "catalogue/MemoryTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// One memory as the mismatch walk sees it: its marks, in the order of the tabs.
struct MarkedMemory {
    MemoryType type;
    const CellMark* marks;
    std::int64_t size;  // bytes
    std::string_view label;  // the tab's caption
};

struct CellPosition {
    MemoryType memory;
    std::int64_t offset;  // byte offset in that memory

    bool operator==(const CellPosition&) const = default;
};

struct MismatchStep {
    CellPosition to;
    bool wrapped;  // went past the last (or first) memory and started over: the window beeps
};

// Mismatched cells of a memory in its own units: a word counts once.
std::int64_t CountMismatches(const MarkedMemory& memory);

// The next (or previous) mismatched cell after the one at `from`, across the memories in
// their order and wrapping; nothing when no memory has one. The offset is the cell's first byte.
std::optional<MismatchStep> FindMismatch(std::span<const MarkedMemory> memories, CellPosition from, bool forward);

// The first mismatched cell of all, as the log's verify-failure line leads to.
std::optional<CellPosition> FirstMismatch(std::span<const MarkedMemory> memories);

// The status bar's summary, "Mismatches: Code 2, Data 0", by the tabs' captions; empty when no memory has any.
std::string MismatchSummary(std::span<const MarkedMemory> memories);

}  // namespace korvane
