/*
 * Checks two functions by tables of cases: SearchBytes, which turns what the user typed into bytes
 * to find, and FindBytes, which searches a memory from a start offset. SearchBytes reads hex pairs
 * (spaces or commas may come between bytes) or plain text, and returns nothing for input it cannot
 * read. FindBytes skips any match that covers an empty cell and reports whether the search wrapped
 * round the end.
 */
#include "editor/FindBytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ParseCase {
    const char* text;
    bool hex;
    std::optional<Bytes> expected;
};

// Gives a parameter a readable name in gtest failure output.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"' << (c.hex ? " hex" : " text"); }

class SearchBytesTest : public testing::TestWithParam<ParseCase> {};

TEST_P(SearchBytesTest, ReadsWhatTheUserTyped) {
    EXPECT_EQ(SearchBytes(GetParam().text, GetParam().hex), GetParam().expected);
}

// Blank or empty input yields nothing rather than an empty pattern; in hex, each byte's two digits
// must stand together.
INSTANTIATE_TEST_SUITE_P(Table, SearchBytesTest,
                         testing::Values(ParseCase{"3F FF 01", true, Bytes{0x3F, 0xFF, 0x01}},
                                         ParseCase{"3fff01", true, Bytes{0x3F, 0xFF, 0x01}},
                                         ParseCase{" 0a,0B ", true, Bytes{0x0A, 0x0B}},
                                         ParseCase{"3 F", true, std::nullopt},   // a byte cut in two
                                         ParseCase{"3FF", true, std::nullopt},   // half a byte left
                                         ParseCase{"3G", true, std::nullopt},
                                         ParseCase{"   ", true, std::nullopt},
                                         ParseCase{"Hi 1", false, Bytes{'H', 'i', ' ', '1'}},
                                         ParseCase{"", false, std::nullopt}));

// Memory: 10 bytes "AB AB CD -- AB CD 00 AB CD FF", byte 3 empty.
struct FindCase {
    const char* name;
    Bytes pattern;
    std::int64_t start;
    bool forward;
    std::optional<std::int64_t> offset;
    bool wrapped;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindBytesTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindBytesTest, FindsFromTheStartAndWraps) {
    // Byte 3 holds 0xAB but is marked empty, so "AB AB CD" at 3 and "CD AB AB" at 2 never count.
    const Bytes memory{0xAB, 0xAB, 0xCD, 0xAB, 0xAB, 0xCD, 0x00, 0xAB, 0xCD, 0xFF};
    std::vector<CellMark> marks(memory.size(), CellMark::MarkDefined);
    marks[3] = CellMark::MarkEmpty;
    const FindCase& c = GetParam();
    // The start offset itself is searched: from 1, AB CD at 1 is found without wrapping. A
    // backward search looks at the start and before; from 7, CD FF at 8 is reached only by
    // wrapping. From -1 it wraps to the last AB AB, at 0.
    const auto found = FindBytes(memory, marks, c.pattern, c.start, c.forward);
    ASSERT_EQ(found.has_value(), c.offset.has_value());
    if (!found) return;
    EXPECT_EQ(found->offset, *c.offset);
    EXPECT_EQ(found->wrapped, c.wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindBytesTest,
    testing::Values(FindCase{"AtTheStart", {0xAB, 0xCD}, 1, true, 1, false},
                    FindCase{"NextAfterTheStart", {0xAB, 0xCD}, 2, true, 4, false},
                    FindCase{"WrapsForward", {0xAB, 0xAB, 0xCD}, 5, true, 0, true},
                    FindCase{"StartPastTheLastPlaceWraps", {0xCD, 0xFF}, 9, true, 8, true},
                    FindCase{"EmptyCellNeverMatches", {0xCD, 0xAB, 0xAB}, 0, true, std::nullopt, false},
                    FindCase{"Backward", {0xAB, 0xCD}, 6, false, 4, false},
                    FindCase{"BackwardWraps", {0xCD, 0xFF}, 7, false, 8, true},
                    FindCase{"BackwardFromBeforeTheFirst", {0xAB, 0xAB}, -1, false, 0, true},
                    FindCase{"Missing", {0x12}, 0, true, std::nullopt, false},
                    FindCase{"LongerThanMemory", Bytes(11, 0xAB), 0, true, std::nullopt, false}),
    [](const testing::TestParamInfo<FindCase>& param) { return param.param.name; });

}  // namespace
}  // namespace korvane
