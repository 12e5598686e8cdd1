/*
 * Tests the search for cells marked as mismatches across a list of memories. Image holds the marks
 * of three small memories, and Memories gives them to the functions in the order Code, Data,
 * Special. FindMismatch steps forward or backward from a position, moves on to the next memory
 * when needed, and wraps around the list, reporting whether it wrapped. In the word memories a
 * word is one cell, reported at its even offset. The counting test checks CountMismatches, which
 * counts words or bytes, the per-caption summary that MismatchSummary builds from those counts,
 * and FirstMismatch.
 */
#include "editor/MismatchNavigator.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace korvane {
namespace {

constexpr auto D = CellMark::MarkDefined;
constexpr auto M = CellMark::MarkMismatch;

// Code: 4 words (8 bytes), Data: 6 bytes, Special: 2 words; each case sets its own marks.
struct Image {
    std::vector<CellMark> code = std::vector<CellMark>(8, D);
    std::vector<CellMark> data = std::vector<CellMark>(6, D);
    std::vector<CellMark> special = std::vector<CellMark>(4, D);

    // Returns each memory with a pointer into this Image's vectors, so the result is valid only
    // while the Image exists.
    std::vector<MarkedMemory> Memories() const {
        return {{MemoryType::Code, code.data(), 8, "Code"},
                {MemoryType::Data, data.data(), 6, "Data"},
                {MemoryType::Special, special.data(), 4, "Special"}};
    }
};

struct WalkCase {
    const char* name;
    std::vector<CellPosition> mismatches;  // byte offsets marked red
    CellPosition from;
    bool forward;
    std::optional<CellPosition> expected;
    // True when the search went past the last memory (or before the first, going backward) and
    // started again from the other end.
    bool wrapped;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class MismatchWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(MismatchWalkTest, MovesToTheExpectedCell) {
    const WalkCase& c = GetParam();
    Image image;
    for (const CellPosition& p : c.mismatches) {
        // Picks the vector that matches the memory of the position.
        auto& marks = p.memory == MemoryType::Code ? image.code : p.memory == MemoryType::Data ? image.data : image.special;
        marks[static_cast<std::size_t>(p.offset)] = M;
    }
    const auto memories = image.Memories();
    const auto step = FindMismatch(memories, c.from, c.forward);
    // ASSERT stops the test if the search found nothing, so the dereference below never runs on an
    // empty result.
    ASSERT_EQ(step.has_value(), c.expected.has_value());
    if (!step) return;
    EXPECT_EQ(step->to, *c.expected);
    EXPECT_EQ(step->wrapped, c.wrapped);
}

constexpr auto C = MemoryType::Code;
constexpr auto Dt = MemoryType::Data;
constexpr auto S = MemoryType::Special;

// The search starts just past the caret, so a mismatch under the caret is reached only after
// wrapping. Backward from Data offset 2, Data offset 5 lies ahead, so the search falls back to
// Code's last mismatch, 6. Marks on offsets 4 and 5 are one word, so from offset 4 the next stop
// is 6.
INSTANTIATE_TEST_SUITE_P(
    Table, MismatchWalkTest,
    testing::Values(
        WalkCase{"NoneAnywhere", {}, {C, 0}, true, std::nullopt, false},
        WalkCase{"NextInSameMemory", {{C, 2}, {C, 6}}, {C, 2}, true, CellPosition{C, 6}, false},
        // A word is one cell: the caret on its low byte does not stop on its high byte.
        WalkCase{"WordIsOneCell", {{C, 4}, {C, 5}, {C, 6}}, {C, 4}, true, CellPosition{C, 6}, false},
        WalkCase{"WordFoundByItsLowByte", {{C, 5}}, {C, 0}, true, CellPosition{C, 4}, false},
        WalkCase{"AcrossToNextMemory", {{C, 0}, {Dt, 3}}, {C, 0}, true, CellPosition{Dt, 3}, false},
        WalkCase{"SkipsAnEmptyMemory", {{S, 2}}, {C, 0}, true, CellPosition{S, 2}, false},
        WalkCase{"WrapsToFirstMemory", {{C, 2}, {S, 0}}, {S, 0}, true, CellPosition{C, 2}, true},
        WalkCase{"SingleMismatchBehindCaretWraps", {{Dt, 1}}, {Dt, 4}, true, CellPosition{Dt, 1}, true},
        WalkCase{"OnlyMismatchUnderCaretWrapsToItself", {{Dt, 1}}, {Dt, 1}, true, CellPosition{Dt, 1}, true},
        WalkCase{"PreviousInSameMemory", {{Dt, 0}, {Dt, 5}}, {Dt, 5}, false, CellPosition{Dt, 0}, false},
        WalkCase{"PreviousAcrossToLastCellOfEarlierMemory", {{C, 0}, {C, 6}, {Dt, 5}}, {Dt, 2}, false,
                 CellPosition{C, 6}, false},
        WalkCase{"PreviousWrapsToLastMemory", {{Dt, 3}, {S, 2}}, {C, 0}, false, CellPosition{S, 2}, true},
        WalkCase{"PreviousNoneAnywhere", {}, {S, 2}, false, std::nullopt, false}),
    [](const testing::TestParamInfo<WalkCase>& param) { return param.param.name; });

// Offsets 2 and 3 are one word, and offset 7 is the second byte of word 3, so Code counts 2. The
// summary lists every memory, including those with zero mismatches, and is empty only when no
// memory has any.
TEST(MismatchCountTest, CountsCellsInTheMemorysUnitsAndSummarisesByCaption) {
    Image image;
    image.code[2] = image.code[3] = M;  // one word, both bytes
    image.code[7] = M;                  // one word, one byte
    image.data[0] = image.data[5] = M;
    const auto memories = image.Memories();
    EXPECT_EQ(CountMismatches(memories[0]), 2);
    EXPECT_EQ(CountMismatches(memories[1]), 2);
    EXPECT_EQ(CountMismatches(memories[2]), 0);
    EXPECT_EQ(MismatchSummary(memories), "Mismatches: Code 2, Data 2, Special 0");
    EXPECT_EQ(FirstMismatch(memories), (CellPosition{C, 2}));

    image.code.assign(8, D);
    EXPECT_EQ(FirstMismatch(image.Memories()), (CellPosition{Dt, 0}));
    image.data.assign(6, D);
    EXPECT_EQ(MismatchSummary(image.Memories()), "");
    EXPECT_EQ(FirstMismatch(image.Memories()), std::nullopt);
}

}  // namespace
}  // namespace korvane
