/*
 * Tests how DestinationMemoryForm sets up each memory's check box and From/To fields for a device
 * and mode, and how checking a box changes them. It also tests how fields parse as base-16 text
 * and what Accept returns or which error it names. StartTest compares all three memories of each
 * case against their expected start. RangeTest feeds one bad range per case to a PIC16F84 form.
 */
#include "operations/DestinationMemoryForm.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Memory = DestinationMemoryForm::Memory;

// How one memory's box and fields start.
struct Start {
    bool checked;
    bool boxEnabled;
    bool fieldsEnabled;
    const char* from;
    const char* to;
};

// One device and mode, with the expected start of the code, data and special memories in that
// order; name labels the instantiated test.
struct StartCase {
    const char* name;
    MemoryRequest request;
    Start code, data, special;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// SCOPED_TRACE tags each failure with the memory it came from, since one test checks all three.
void ExpectStart(const Memory& memory, const Start& start, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(memory.checked, start.checked);
    EXPECT_EQ(memory.boxEnabled, start.boxEnabled);
    EXPECT_EQ(memory.fieldsEnabled, start.fieldsEnabled);
    EXPECT_EQ(memory.from, start.from);
    EXPECT_EQ(memory.to, start.to);
}

class StartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartTest, BoxesAndFieldsStartAsTheDeviceAndModeSay) {
    const StartCase& c = GetParam();
    const DestinationMemoryForm form(c.request);
    ExpectStart(form.Of(MemoryType::Code), c.code, "code");
    ExpectStart(form.Of(MemoryType::Data), c.data, "data");
    ExpectStart(form.Of(MemoryType::Special), c.special, "special");
}

// PIC16F84: 0x400 code words, 0x40 data bytes, 8 special words, eraseMask 7.
// PIC16C505: 0x404 code words, no data. PIC16CR84: like PIC16F84 with eraseMask 2.
const StartCase kStartCases[] = {
    {"RangesOfEveryMemory",
     {"PIC16F84", ChooserMode::Ranges, true},
     {true, true, true, "0", "3ff"},
     {true, true, true, "0", "3f"},
     {true, true, true, "0", "7"}},
    {"PicWithoutData",
     {"PIC16C505", ChooserMode::Ranges, true},
     {true, true, true, "0", "403"},
     {false, false, false, "", ""},
     {true, true, true, "0", "0"}},
    {"DataDisabledByCaller",
     {"PIC16F84", ChooserMode::Ranges, false},
     {true, true, true, "0", "3ff"},
     {false, false, false, "0", "3f"},
     {true, true, true, "0", "7"}},
    {"EraseTakesWholeMemories",
     {"PIC16F84", ChooserMode::Erase, true},
     {true, true, false, "0", "3ff"},
     {true, true, false, "0", "3f"},
     {true, true, false, "0", "7"}},
    {"EraseOffersOnlyErasableMemories",
     {"PIC16CR84", ChooserMode::Erase, true},
     {false, false, false, "0", "3ff"},
     {true, true, false, "0", "3f"},
     {false, false, false, "0", "7"}},
    {"BlankCheckTakesWholeMemories",
     {"PIC16F84", ChooserMode::BlankCheck, true},
     {true, true, false, "0", "3ff"},
     {true, true, false, "0", "3f"},
     {true, true, false, "0", "7"}},
    {"ByteEepromHasOnlyData",
     {"24LC16B", ChooserMode::Ranges, true},
     {false, false, false, "", ""},
     {true, true, true, "0", "7ff"},
     {false, false, false, "", ""}},
    {"UnknownDeviceOffersNothing",
     {"NoSuchChip", ChooserMode::Ranges, true},
     {false, false, false, "", ""},
     {false, false, false, "", ""},
     {false, false, false, "", ""}},
};

// The lambda names each instance after its case, for example Devices/StartTest.PicWithoutData.
// Case names must therefore be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Devices, StartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& param) { return std::string(param.param.name); });

// In Ranges mode the box's check turns its fields on and off. In Erase mode the fields stay
// disabled however the box changes.
TEST(DestinationMemoryFormTest, CheckingABoxEnablesItsFieldsOnlyWhenRangesAreAsked) {
    DestinationMemoryForm ranges({"PIC16F84", ChooserMode::Ranges, true});
    ranges.SetChecked(MemoryType::Data, false);
    EXPECT_FALSE(ranges.Of(MemoryType::Data).checked);
    EXPECT_FALSE(ranges.Of(MemoryType::Data).fieldsEnabled);
    ranges.SetChecked(MemoryType::Data, true);
    EXPECT_TRUE(ranges.Of(MemoryType::Data).fieldsEnabled);

    DestinationMemoryForm erase({"PIC16F84", ChooserMode::Erase, true});
    erase.SetChecked(MemoryType::Code, false);
    erase.SetChecked(MemoryType::Code, true);
    EXPECT_TRUE(erase.Of(MemoryType::Code).checked);
    EXPECT_FALSE(erase.Of(MemoryType::Code).fieldsEnabled);
}

TEST(DestinationMemoryFormTest, ADisabledBoxCannotBeChecked) {
    // PIC16CR84 in Erase mode starts with the code box disabled, so SetChecked on it is ignored.
    // Accept still succeeds, with only the enabled memories chosen.
    DestinationMemoryForm form({"PIC16CR84", ChooserMode::Erase, true});
    form.SetChecked(MemoryType::Code, true);
    EXPECT_FALSE(form.Of(MemoryType::Code).checked);
    const auto result = form.Accept();
    ASSERT_TRUE(result.choice);
    EXPECT_FALSE(result.choice->code.chosen);
    EXPECT_TRUE(result.choice->data.chosen);
}

TEST(DestinationMemoryFormTest, ParsesFieldsInBase16WithLeftoversAsMinusOne) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Leading spaces, a + sign and a 0x prefix are accepted. Trailing characters, a minus sign, a
    // bare prefix or blanks alone give -1, while the empty string gives 0. Values past 32 bits
    // survive, as 100000000 shows.
    const Case cases[] = {
        {"0", 0},    {"3ff", 0x3FF}, {"3FF", 0x3FF}, {"0x10", 0x10}, {"  1a", 0x1A}, {"+7", 7},
        {"10g", -1}, {"1 ", -1},     {"", 0},       {"  ", -1},     {"-5", -1},     {"0x", -1},     {"100000000", 0x100000000},
    };
    // The text goes into the failure message in quotes, so leading and trailing blanks show.
    for (const Case& c : cases) EXPECT_EQ(DestinationMemoryForm::ParseField(c.text), c.value) << '"' << c.text << '"';
    // However long, a number stays past every memory's end.
    EXPECT_GT(DestinationMemoryForm::ParseField("ffffffffffffffffffffffff"), 0xFFFFFFFFLL);
}

// An emptied field reads as 0: From left empty starts at the first address.
TEST(DestinationMemoryFormTest, AnEmptyFieldIsAddressZero) {
    // Code gets an empty From, and data gets both fields empty. Each empty field reads as 0, so
    // data comes back as the one-cell range 0..0.
    DestinationMemoryForm form({"PIC16F84", ChooserMode::Ranges, true});
    form.SetFrom(MemoryType::Code, "");
    form.SetTo(MemoryType::Code, "1F");
    form.SetFrom(MemoryType::Data, "");
    form.SetTo(MemoryType::Data, "");
    const auto result = form.Accept();
    ASSERT_TRUE(result.choice) << result.error;
    EXPECT_EQ(result.choice->code.first, 0U);
    EXPECT_EQ(result.choice->code.last, 0x1FU);
    EXPECT_EQ(result.choice->data.first, 0U);
    EXPECT_EQ(result.choice->data.last, 0U);
}

TEST(DestinationMemoryFormTest, AcceptsRangesInEachMemorysOwnUnits) {
    // Data is unchecked, and special gets only From = 7. Its To keeps its start value 7, so
    // special is the single address 7.
    DestinationMemoryForm form({"PIC16F84", ChooserMode::Ranges, true});
    form.SetFrom(MemoryType::Code, "10");
    form.SetTo(MemoryType::Code, "1F");
    form.SetChecked(MemoryType::Data, false);
    form.SetFrom(MemoryType::Special, "7");
    const auto result = form.Accept();
    ASSERT_TRUE(result.choice) << result.error;
    EXPECT_TRUE(result.choice->code.chosen);
    EXPECT_EQ(result.choice->code.first, 0x10u);
    EXPECT_EQ(result.choice->code.last, 0x1Fu);
    EXPECT_FALSE(result.choice->data.chosen);
    EXPECT_TRUE(result.choice->special.chosen);
    EXPECT_EQ(result.choice->special.first, 7u);
    EXPECT_EQ(result.choice->special.last, 7u);
}

TEST(DestinationMemoryFormTest, WholeMemoriesComeBackAsTheirFullRanges) {
    // With no field edited, BlankCheck returns each memory from 0 to its last address.
    const auto result = DestinationMemoryForm({"PIC16F84", ChooserMode::BlankCheck, true}).Accept();
    ASSERT_TRUE(result.choice);
    EXPECT_EQ(result.choice->code.last, 0x3FFu);
    EXPECT_EQ(result.choice->data.last, 0x3Fu);
    EXPECT_EQ(result.choice->special.last, 7u);
}

struct RangeCase {
    MemoryType memory;
    const char* from;
    const char* to;
    const char* message;
};

// Prints the memory as its number along with both fields, so each failing range can be told apart.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << static_cast<int>(c.memory) << " from \"" << c.from << "\" to \"" << c.to << '"'; }

class RangeTest : public ::testing::TestWithParam<RangeCase> {};

// Only one memory is edited per case, so its message is the first error Accept meets. The data
// message keeps the double space the form writes.
TEST_P(RangeTest, TheFirstInvalidRangeGivesItsMessage) {
    const RangeCase& c = GetParam();
    DestinationMemoryForm form({"PIC16F84", ChooserMode::Ranges, true});
    form.SetFrom(c.memory, c.from);
    form.SetTo(c.memory, c.to);
    const auto result = form.Accept();
    EXPECT_FALSE(result.choice);
    EXPECT_EQ(result.error, c.message);
}

// A To past the end, a From above To, a non-hex digit and a negative From each fail. 400 is one
// past code's last address 3ff, 40 is one past data's 3f, and 8 is one past special's 7.
INSTANTIATE_TEST_SUITE_P(Ranges, RangeTest,
                         ::testing::Values(RangeCase{MemoryType::Code, "0", "400", "Incorrect range of Code Memory"},
                                           RangeCase{MemoryType::Code, "10", "f", "Incorrect range of Code Memory"},
                                           RangeCase{MemoryType::Code, "1z", "3ff", "Incorrect range of Code Memory"},
                                           RangeCase{MemoryType::Data, "0", "40", "Incorrect range of  DATA Memory"},
                                           RangeCase{MemoryType::Data, "-1", "3f", "Incorrect range of  DATA Memory"},
                                           RangeCase{MemoryType::Special, "8", "8", "Incorrect range of Spec Memory"}));

// Code and data both get an unparsable To. Accept reports code first, then data once code is
// unchecked, and succeeds once neither bad memory is checked.
TEST(DestinationMemoryFormTest, CodeIsCheckedBeforeDataAndUncheckedMemoriesAreNot) {
    DestinationMemoryForm form({"PIC16F84", ChooserMode::Ranges, true});
    form.SetTo(MemoryType::Data, "zz");
    form.SetTo(MemoryType::Code, "zz");
    EXPECT_EQ(form.Accept().error, "Incorrect range of Code Memory");
    form.SetChecked(MemoryType::Code, false);
    EXPECT_EQ(form.Accept().error, "Incorrect range of  DATA Memory");
    form.SetChecked(MemoryType::Data, false);
    EXPECT_TRUE(form.Accept().choice);
}

}  // namespace
}  // namespace korvane
