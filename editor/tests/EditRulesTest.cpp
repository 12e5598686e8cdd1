/*
 * Checks the edit dialogs' text rules: parsing fill values in hex or decimal against a byte or
 * word limit, validating Copy Locations fields with the field to focus and the message to show,
 * deriving the TO end field, choosing how Fill opens, and mirroring the Go To hex and decimal
 * fields. The table cases run through parameterized tests, each named by its case.
 */
#include "editor/EditRules.h"

#include <gtest/gtest.h>
#include <ostream>

namespace korvane {
namespace {

// One fill value: its text, its base, whether it is limited to a byte or a word, and the expected
// value, or nullopt when it is refused.
struct FillValueCase {
    const char* text;
    bool hex;
    bool byteFlag;
    std::optional<std::uint16_t> value;
};

// Prints the case in failure output as its quoted text with its base and width.
void PrintTo(const FillValueCase& c, std::ostream* os) { *os << '"' << c.text << '"' << (c.hex ? " hex" : " decimal") << (c.byteFlag ? " byte" : " word"); }

class FillValueTest : public ::testing::TestWithParam<FillValueCase> {};

TEST_P(FillValueTest, ParsesOrRefuses) {
    const FillValueCase& c = GetParam();
    EXPECT_EQ(ParseFillValue(c.text, c.hex, c.byteFlag), c.value) << c.text;
}

// 0x100 fits a word but not a byte, decimal 256 is past a byte, and 0x10000 is past a word; empty
// text, trailing junk, hex letters in decimal and a minus sign are all refused.
INSTANTIATE_TEST_SUITE_P(EditRules, FillValueTest,
                         ::testing::Values(FillValueCase{"100", true, true, std::nullopt},  // too big for BYTE
                                           FillValueCase{"100", true, false, 0x100},
                                           FillValueCase{"ff", true, true, 0xFF},
                                           FillValueCase{"255", false, true, 255},
                                           FillValueCase{"256", false, true, std::nullopt},
                                           FillValueCase{"FFFF", true, false, 0xFFFF},
                                           FillValueCase{"10000", true, false, std::nullopt},
                                           FillValueCase{"", true, false, std::nullopt},
                                           FillValueCase{"12z", true, false, std::nullopt},
                                           FillValueCase{"1A", false, false, std::nullopt},  // not decimal
                                           FillValueCase{"-1", true, false, std::nullopt}));

// An empty message with a focus field is what the case names call a beep; range errors carry a
// message and no focus.
struct CopyCase {
    const char* name;
    CopyTexts texts;
    int base;
    bool ok;
    std::optional<CopyField> focus;
    const char* message;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyCheckTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyCheckTest, StopsAtTheFirstFailure) {
    const CopyCase& c = GetParam();
    // 0xFF is the highest address allowed, as the FromEnd and ToEnd messages show.
    const CopyCheck check = CheckCopyLocations(c.texts, c.base, 0xFF);
    EXPECT_EQ(check.ok, c.ok);
    EXPECT_EQ(check.focus, c.focus);
    EXPECT_EQ(check.message, c.message);
}

// Each case trips one rule. A start equal to its end counts as empty, so 5 to 5 is refused.
// FromEndTooHigh also has a ToEnd past 0xFF, yet FROM end is reported. The ranges 0 to F and 10 to
// 20 hold 16 and 17 addresses.
INSTANTIATE_TEST_SUITE_P(
    EditRules, CopyCheckTest,
    ::testing::Values(
        CopyCase{"Accepted", {"0", "F", "10", "1F"}, 16, true, std::nullopt, ""},
        CopyCase{"AcceptedInDecimal", {"10", "20", "30", "40"}, 10, true, std::nullopt, ""},
        CopyCase{"FieldThatDoesNotParseBeeps", {"0", "F", "1x", "1F"}, 16, false, CopyField::ToStart, ""},
        CopyCase{"HexDigitsInDecimalBeep", {"0", "F", "10", "1F"}, 10, false, CopyField::FromEnd, ""},
        CopyCase{"EmptyFromRange", {"5", "5", "10", "10"}, 16, false, std::nullopt, "FROM range is inverse or empty."},
        CopyCase{"InverseToRange", {"0", "F", "20", "10"}, 16, false, std::nullopt, "TO range is inverse or empty."},
        CopyCase{"NegativeFromStart", {"-5", "F", "20", "34"}, 16, false, CopyField::FromStart,
                 "Value cannot be less than zero."},
        CopyCase{"NegativeToStart", {"0", "F", "-20", "-11"}, 16, false, CopyField::ToStart,
                 "Value cannot be less than zero."},
        CopyCase{"FromEndTooHigh", {"0", "100", "200", "300"}, 16, false, CopyField::FromEnd,
                 "Highest allowed address is 0xFF."},
        CopyCase{"ToEndTooHigh", {"0", "F", "F8", "107"}, 16, false, CopyField::ToEnd,
                 "Highest allowed address is 0xFF."},
        CopyCase{"ToInsideFrom", {"0", "F", "8", "17"}, 16, false, std::nullopt, "TO and FROM ranges cannot intersect."},
        CopyCase{"FromInsideTo", {"8", "17", "0", "F"}, 16, false, std::nullopt, "TO and FROM ranges cannot intersect."},
        CopyCase{"ToAroundFrom", {"4", "5", "0", "F"}, 16, false, std::nullopt, "TO and FROM ranges cannot intersect."},
        CopyCase{"DifferentLengths", {"0", "F", "10", "20"}, 16, false, std::nullopt,
                 "Ranges must be of the same length."}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(EditRulesTest, ToEndFollowsTheOtherFields) {
    // TO end is TO start plus the FROM span in the dialog's base: 0x10 + 0xF gives "1f" in lower
    // case, decimal 16 + 15 gives "31", and a blank FROM end gives nothing.
    EXPECT_EQ(CopyToEndText({"0", "f", "10", ""}, 16), "1f");
    EXPECT_EQ(CopyToEndText({"0", "15", "16", ""}, 10), "31");
    EXPECT_EQ(CopyToEndText({"0", "", "16", "99"}, 10), std::nullopt);
}

// Any selection opens Fill on "Selection", the one of the first address alone as well.
TEST(EditRulesTest, FillOpensOnTheSelectionWheneverThereIsOne) {
    struct Case { std::optional<AddressSpan> selection; FillMode mode; const char* from; const char* to; };
    for (const Case& c : {Case{std::nullopt, FillMode::All, "", ""},
                          Case{AddressSpan{0, 0}, FillMode::Selection, "0", "0"},
                          Case{AddressSpan{0x1A, 0x2F}, FillMode::Selection, "1a", "2f"}}) {
        // With no selection Fill opens on All with blank fields; any selection, even a single
        // address, opens on Selection with its ends in lower-case hex.
        const FillOpening opening = OpenFill(c.selection);
        EXPECT_EQ(opening.mode, c.mode) << c.from;
        EXPECT_EQ(opening.from, c.from);
        EXPECT_EQ(opening.to, c.to);
    }
}

TEST(EditRulesTest, GoToAddressFieldsMirrorEachOther) {
    // Each field gives an address and the text for the other field: hex 1A is 26 decimal and back
    // again; a blank field gives 0 and blank text, but a decimal that is not a number gives "0".
    EXPECT_EQ(GotoFromHex("1A").address, 26);
    EXPECT_EQ(GotoFromHex("1A").other, "26");
    EXPECT_EQ(GotoFromHex("").other, "");
    EXPECT_EQ(GotoFromHex("").address, 0);
    EXPECT_EQ(GotoFromHex("1G5").address, 1);  // parsing stops at the first non-digit
    EXPECT_EQ(GotoFromDec("26").other, "1A");
    EXPECT_EQ(GotoFromDec("x9").other, "0");
    // A decimal past 0x7FFFFFFF is clamped to it.
    EXPECT_EQ(GotoFromDec("99999999999999999999").address, 0x7FFFFFFF);
}

}  // namespace
}  // namespace korvane
