/*
 * Tests the memory selection used by the tool commands in three layers. ParseNumber reads one
 * address. SelectMemories turns a device name, a ChooserMode and the --memory and --range
 * arguments into a MemorySelection. FitToImage then narrows that selection to what a loaded image
 * holds. A MemorySelection carries one MemoryRange per memory, the memories named explicitly, and
 * either Ok() or an error text with an exit code. The first two layers are checked through
 * parameter tables of accepted and refused inputs, and FitToImage through binary and laid-out hex
 * images.
 */
#include "tools/MemorySelection.h"
#include "tests/support/Chips.h"

#include "catalogue/NumberText.h"

#include "tools/ToolCommands.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace korvane::tools {
namespace {

// Sizes used below: PIC16F84 has 1024 Code words, 64 Data bytes and 8 Special words and can
// erase all three; PIC16C54 has 516 Code words, one Special word and no Data; 24LC256 has
// 32768 Data bytes only; 93C46B keeps its 64 words as Code but can only erase Data (which it
// lacks); 93AA56 has 256 Data bytes, erasable.

struct AddressCase {
    const char* text;
    // nullopt means ParseNumber must refuse the text.
    std::optional<std::uint32_t> value;
};

// gtest prints parameters through PrintTo, and the quotes make the empty and space-padded inputs
// visible in failure output.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseNumberTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ParseNumberTest, AcceptsHexWithPrefixAndDecimalOnly) {
    EXPECT_EQ(ParseNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// Accepted forms are plain decimal digits or 0x/0X followed by hex digits, up to 4294967295 either
// way; one past that, a bare prefix, hex without a prefix, a sign or surrounding spaces all give
// nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumberTest,
    ::testing::Values(AddressCase{"0", 0U}, AddressCase{"1023", 1023U}, AddressCase{"0x3FF", 0x3FFU},
                      AddressCase{"0X1f", 0x1FU}, AddressCase{"010", 10U},  // decimal, not octal
                      AddressCase{"4294967295", std::numeric_limits<std::uint32_t>::max()},
                      AddressCase{"0xFFFFFFFF", std::numeric_limits<std::uint32_t>::max()},
                      AddressCase{"4294967296", std::nullopt}, AddressCase{"0x100000000", std::nullopt},
                      AddressCase{"", std::nullopt}, AddressCase{"0x", std::nullopt},
                      AddressCase{"3FF", std::nullopt}, AddressCase{"12a", std::nullopt},
                      AddressCase{"-1", std::nullopt}, AddressCase{"+1", std::nullopt},
                      AddressCase{" 1", std::nullopt}, AddressCase{"1 ", std::nullopt}));

// An expected range: not chosen, or chosen over [first, last].
struct Expected {
    bool chosen = false;
    // Both bounds are inclusive and are ignored when chosen is false.
    std::uint32_t first = 0, last = 0;
};
constexpr Expected kNone{};
constexpr Expected Range(std::uint32_t first, std::uint32_t last) { return {true, first, last}; }

struct GoodCase {
    const char* name;
    const char* device;
    ChooserMode mode;
    // nullopt stands for no --memory argument, which differs from an empty string, refused below.
    std::optional<std::string> memories;
    std::vector<std::string> ranges;
    Expected code, data, special;
    // Expected results of IsNamed for each memory.
    bool codeNamed, dataNamed, specialNamed;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodSelectionTest : public ::testing::TestWithParam<GoodCase> {};

void ExpectRange(const MemoryRange& range, const Expected& expected, const char* memory) {
    EXPECT_EQ(range.chosen, expected.chosen) << memory;
    // Bounds are compared only when both sides are chosen, so a chosen mismatch is reported once
    // without bound failures that follow from it.
    if (!expected.chosen || !range.chosen) return;
    EXPECT_EQ(range.first, expected.first) << memory;
    EXPECT_EQ(range.last, expected.last) << memory;
}

TEST_P(GoodSelectionTest, ChoosesTheseRanges) {
    const GoodCase& c = GetParam();
    const MemorySelection selection = SelectMemories(c.device, c.mode, c.memories, c.ranges);
    ASSERT_TRUE(selection.Ok()) << selection.error;
    ExpectRange(selection.choice.code, c.code, "code");
    ExpectRange(selection.choice.data, c.data, "data");
    ExpectRange(selection.choice.special, c.special, "special");
    EXPECT_EQ(selection.IsNamed(MemoryType::Code), c.codeNamed);
    EXPECT_EQ(selection.IsNamed(MemoryType::Data), c.dataNamed);
    EXPECT_EQ(selection.IsNamed(MemoryType::Special), c.specialNamed);
}

// For example, code:0x10-0x1F narrows code to 16-31 and marks code named, while data and special
// stay whole and unnamed; memory names ignore case, and a range may mix decimal and hex as in
// 5-0x5.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodSelectionTest,
    ::testing::Values(
        GoodCase{"DefaultIsEveryMemoryWhole", "PIC16F84", ChooserMode::Ranges, std::nullopt, {},
                 Range(0, 1023), Range(0, 63), Range(0, 7), false, false, false},
        GoodCase{"DefaultSkipsAMemoryTheDeviceLacks", "PIC16C54", ChooserMode::Ranges, std::nullopt, {},
                 Range(0, 515), kNone, Range(0, 0), false, false, false},
        GoodCase{"SerialEepromHasDataOnly", "24LC256", ChooserMode::Ranges, std::nullopt, {},
                 kNone, Range(0, 32767), kNone, false, false, false},
        GoodCase{"MemoryListPicksAndNames", "PIC16F84", ChooserMode::Ranges, std::string("special,Code"), {},
                 Range(0, 1023), kNone, Range(0, 7), true, false, true},
        GoodCase{"RangeNarrowsItsMemoryOnly", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"code:0x10-0x1F"},
                 Range(16, 31), Range(0, 63), Range(0, 7), true, false, false},
        GoodCase{"DecimalRangeToTheLastByte", "PIC16F84", ChooserMode::Ranges, std::string("data"), {"data:2-63"},
                 kNone, Range(2, 63), kNone, false, true, false},
        GoodCase{"OneRangePerMemoryInAnyOrder", "PIC16F84", ChooserMode::Ranges, std::string("code,special"),
                 (std::vector<std::string>{"SPECIAL:7-7", "code:5-0x5"}), Range(5, 5), kNone, Range(7, 7), true,
                 false, true},
        GoodCase{"EraseDefaultIsTheErasableMemories", "93AA56", ChooserMode::Erase, std::nullopt, {},
                 kNone, Range(0, 255), kNone, false, false, false},
        GoodCase{"BlankCheckOfNamedMemories", "PIC16F84", ChooserMode::BlankCheck, std::string("data,code"), {},
                 Range(0, 1023), Range(0, 63), kNone, true, true, false}),
    [](const auto& param) { return std::string(param.param.name); });

struct BadCase {
    const char* name;
    const char* device;
    ChooserMode mode;
    std::optional<std::string> memories;
    std::vector<std::string> ranges;
    int exitCode;
    // Only a substring is checked, so the full error may carry more text around it.
    const char* message;  // a part of the error
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadSelectionTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSelectionTest, IsRefusedWithThisMessage) {
    const BadCase& c = GetParam();
    const MemorySelection selection = SelectMemories(c.device, c.mode, c.memories, c.ranges);
    EXPECT_EQ(selection.exitCode, c.exitCode);
    EXPECT_NE(selection.error.find(c.message), std::string::npos) << selection.error;
}

// A named memory the device lacks is a usage error, while erasing what the device cannot erase
// gives kExitNotSupported. Every malformed range, including one of an unknown memory, shares the
// MEMORY:FROM-TO message. The limits are inclusive: PIC16F84 code ends at 0x3FF, so 0x400 is
// refused, and data ends at 0x3F, so 64 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSelectionTest,
    ::testing::Values(
        BadCase{"EmptyMemoryList", "PIC16F84", ChooserMode::Ranges, std::string(""), {}, kExitUsage,
                "\"\" is not a memory"},
        BadCase{"EmptyItemInTheList", "PIC16F84", ChooserMode::Ranges, std::string("code,,data"), {}, kExitUsage,
                "\"\" is not a memory"},
        BadCase{"UnknownMemory", "PIC16F84", ChooserMode::Ranges, std::string("code,eeprom"), {}, kExitUsage,
                "\"eeprom\" is not a memory"},
        BadCase{"MemoryTwice", "PIC16F84", ChooserMode::Ranges, std::string("code,data,CODE"), {}, kExitUsage,
                "--memory names code twice"},
        BadCase{"MemoryTheDeviceLacks", "PIC16C54", ChooserMode::Ranges, std::string("data"), {}, kExitUsage,
                "PIC16C54 has no data memory"},
        BadCase{"RangeWithoutMemory", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"0-5"}, kExitUsage,
                "expected MEMORY:FROM-TO"},
        BadCase{"RangeWithoutTo", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"code:5"}, kExitUsage,
                "expected MEMORY:FROM-TO"},
        BadCase{"RangeWithEmptyFrom", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"code:-5"}, kExitUsage,
                "expected MEMORY:FROM-TO"},
        BadCase{"RangeHexWithoutPrefix", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"code:0-3FF"}, kExitUsage,
                "expected MEMORY:FROM-TO"},
        BadCase{"RangeOfUnknownMemory", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"eeprom:0-1"}, kExitUsage,
                "expected MEMORY:FROM-TO"},
        BadCase{"RangeBackwards", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"code:5-3"}, kExitUsage,
                "FROM is past TO"},
        BadCase{"RangePastTheLastWord", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"code:0-0x400"}, kExitUsage,
                "the code memory of PIC16F84 has words 0x0-0x3FF"},
        BadCase{"RangePastTheLastByte", "PIC16F84", ChooserMode::Ranges, std::nullopt, {"data:0x3F-64"}, kExitUsage,
                "the data memory of PIC16F84 has bytes 0x0-0x3F"},
        BadCase{"RangeOfAMemoryTheDeviceLacks", "24LC256", ChooserMode::Ranges, std::nullopt, {"code:0-1"},
                kExitUsage, "24LC256 has no code memory"},
        BadCase{"TwoRangesForOneMemory", "PIC16F84", ChooserMode::Ranges, std::nullopt,
                (std::vector<std::string>{"code:0-1", "code:4-5"}), kExitUsage, "names the code memory twice"},
        BadCase{"RangeOfAMemoryNotChosen", "PIC16F84", ChooserMode::Ranges, std::string("code"), {"data:0-1"},
                kExitUsage, "the data memory is not chosen by --memory"},
        BadCase{"RangeForErase", "PIC16F84", ChooserMode::Erase, std::nullopt, {"code:0-1"}, kExitUsage,
                "--range is only for read, write and verify"},
        BadCase{"EraseOfAMemoryThatCannotBeErased", "93C46B", ChooserMode::Erase, std::string("code"), {},
                kExitNotSupported, "the code memory of 93C46B cannot be erased"},
        BadCase{"EraseWithNothingErasable", "93C46B", ChooserMode::Erase, std::nullopt, {}, kExitNotSupported,
                "93C46B has no memory that can be erased"}),
    [](const auto& param) { return std::string(param.param.name); });

// A binary file loads as a Data memory of the file's length.
CHexDoc BinaryImage(std::size_t bytes) {
    CHexDoc image;
    // The fill value only makes the bytes non-empty; the tests look at lengths alone.
    image.SetBinaryImage(std::vector<std::uint8_t>(bytes, 0x5A));
    return image;
}

// The default selection starts with all three PIC16F84 memories whole, but a 10-byte binary holds
// Data only. The unnamed Code and Special are dropped without an error, and Data is cut from 0-63
// to 0-9.
TEST(FitToImageTest, CutsRangesToTheFileAndDropsDefaultMemoriesItLacks) {
    MemorySelection selection = SelectMemories("PIC16F84", ChooserMode::Ranges, std::nullopt, {});
    FitToImage(selection, BinaryImage(10), "a.bin");
    ASSERT_TRUE(selection.Ok()) << selection.error;
    EXPECT_FALSE(selection.choice.code.chosen);
    EXPECT_FALSE(selection.choice.special.chosen);
    ASSERT_TRUE(selection.choice.data.chosen);
    EXPECT_EQ(selection.choice.data.first, 0U);
    EXPECT_EQ(selection.choice.data.last, 9U);
}

TEST(FitToImageTest, KeepsRangesAHexImageHolds) {
    CHexDoc image;
    // Laying out an empty image for the chip gives every memory its full size, so nothing is cut.
    image.LayOutEmpty(testing::Chip("PIC16F84"));
    MemorySelection selection = SelectMemories("PIC16F84", ChooserMode::Ranges, std::nullopt, {"code:0x3F0-0x3FF"});
    FitToImage(selection, image, "a.hex");
    ASSERT_TRUE(selection.Ok()) << selection.error;
    EXPECT_EQ(selection.choice.code.first, 0x3F0U);
    EXPECT_EQ(selection.choice.code.last, 0x3FFU);
    EXPECT_EQ(selection.choice.data.last, 63U);
    EXPECT_EQ(selection.choice.special.last, 7U);
}

TEST(FitToImageTest, NamedMemoryOrRangeTheFileLacksIsAFileError) {
    MemorySelection named = SelectMemories("PIC16F84", ChooserMode::Ranges, std::string("code"), {});
    FitToImage(named, BinaryImage(10), "a.bin");
    // Dropping silently applies only to unnamed memories; a named one the file lacks becomes
    // kExitFile.
    EXPECT_EQ(named.exitCode, kExitFile);
    EXPECT_NE(named.error.find("a.bin holds no code memory"), std::string::npos) << named.error;

    // A 10-byte file holds bytes 0-9, so a range of 10-20 lies wholly outside it; the error gives
    // the range in hex as 0xA-0x14.
    MemorySelection pastTheEnd = SelectMemories("24LC256", ChooserMode::Ranges, std::nullopt, {"data:10-20"});
    FitToImage(pastTheEnd, BinaryImage(10), "b.bin");
    EXPECT_EQ(pastTheEnd.exitCode, kExitFile);
    EXPECT_NE(pastTheEnd.error.find("b.bin holds no data memory at bytes 0xA-0x14"), std::string::npos)
        << pastTheEnd.error;

    MemorySelection empty = SelectMemories("PIC16F84", ChooserMode::Ranges, std::nullopt, {});
    // An empty file leaves every default memory dropped, and an empty selection is itself a file
    // error.
    FitToImage(empty, BinaryImage(0), "c.bin");
    EXPECT_EQ(empty.exitCode, kExitFile);
    EXPECT_NE(empty.error.find("c.bin holds none of the chosen memories"), std::string::npos) << empty.error;
}

}  // namespace
}  // namespace korvane::tools
