/*
 * Finds mismatch marks across memories given in tab order: it counts them per memory, finds the
 * first, steps to the next or previous one from a caret with wraparound, and builds the status
 * summary. A cell is one byte, or two bytes in memories holding words, and it counts as mismatched
 * if any of its bytes is. Positions come back as the byte offset of the cell's first byte.
 */
#include "editor/MismatchNavigator.h"

#include "editor/MemoryTabs.h"

namespace korvane {
namespace {

std::int64_t CellBytes(const MarkedMemory& memory) { return HoldsWords(memory.type) ? 2 : 1; }

// An odd trailing byte of a word memory forms no cell.
std::int64_t CellCount(const MarkedMemory& memory) { return memory.size / CellBytes(memory); }

bool IsMismatch(const MarkedMemory& memory, std::int64_t cell) {
    const std::int64_t unit = CellBytes(memory);
    for (std::int64_t i = cell * unit; i < (cell + 1) * unit; ++i)
        if (memory.marks[i] == CellMark::MarkMismatch) return true;
    return false;
}

// The first mismatched cell in [first, last] walking forward, or [last, first] backward.
std::optional<std::int64_t> Scan(const MarkedMemory& memory, std::int64_t from, std::int64_t to, bool forward) {
    const std::int64_t step = forward ? 1 : -1;
    for (std::int64_t cell = from; forward ? cell <= to : cell >= to; cell += step)
        if (IsMismatch(memory, cell)) return cell;
    return std::nullopt;
}

}  // namespace

std::int64_t CountMismatches(const MarkedMemory& memory) {
    std::int64_t count = 0;
    for (std::int64_t cell = 0; cell < CellCount(memory); ++cell)
        if (IsMismatch(memory, cell)) ++count;
    return count;
}

std::optional<MismatchStep> FindMismatch(std::span<const MarkedMemory> memories, CellPosition from, bool forward) {
    const auto n = static_cast<std::int64_t>(memories.size());
    std::int64_t start = 0;
    while (start < n && memories[static_cast<std::size_t>(start)].type != from.memory) ++start;
    if (start == n) start = 0;
    // Memory by memory from the caret's, then once more through the caret's own memory, so a
    // single mismatch behind the caret is still found.
    for (std::int64_t k = 0; k <= n; ++k) {
        // k runs to n inclusive, so there are n + 1 passes and the last one lands on the caret's
        // memory again.
        const std::int64_t raw = forward ? start + k : start - k;
        // The double modulo keeps the index in range when raw goes negative while walking
        // backward: with n 3 and raw -1, ((-1 % 3) + 3) % 3 gives 2.
        const std::int64_t index = ((raw % n) + n) % n;
        const MarkedMemory& memory = memories[static_cast<std::size_t>(index)];
        const std::int64_t cells = CellCount(memory);
        if (cells == 0) continue;
        std::int64_t first = forward ? 0 : cells - 1;
        std::int64_t last = forward ? cells - 1 : 0;
        // Only the first pass starts beside the caret; the final pass (k == n) scans that same
        // memory whole, so a mismatch behind the caret is still found.
        if (k == 0) {
            const std::int64_t caret = from.offset / CellBytes(memory);
            first = forward ? caret + 1 : caret - 1;
        }
        // A caret on the last cell going forward, or on cell 0 going backward, leaves this pass
        // empty.
        if (forward ? first > last : first < last) continue;
        if (const auto cell = Scan(memory, first, last, forward)) {
            // Wrapped is true once the walk has gone past the end or before the start, which
            // includes the final pass back into the caret's own memory.
            const bool wrapped = forward ? raw >= n : raw < 0;
            return MismatchStep{{memory.type, *cell * CellBytes(memory)}, wrapped};
        }
    }
    return std::nullopt;
}

std::optional<CellPosition> FirstMismatch(std::span<const MarkedMemory> memories) {
    // An empty memory gives Scan the range 0 to -1, which finds nothing.
    for (const MarkedMemory& memory : memories)
        if (const auto cell = Scan(memory, 0, CellCount(memory) - 1, true))
            return CellPosition{memory.type, *cell * CellBytes(memory)};
    return std::nullopt;
}

std::string MismatchSummary(std::span<const MarkedMemory> memories) {
    std::string text;
    std::int64_t total = 0;
    for (const MarkedMemory& memory : memories) {
        const std::int64_t count = CountMismatches(memory);
        total += count;
        text += (text.empty() ? "Mismatches: " : ", ") + std::string(memory.label) + " " + std::to_string(count);
    }
    // The per-memory counts are built even when all are zero, but the caller then gets an empty
    // string.
    return total > 0 ? text : std::string();
}

}  // namespace korvane
