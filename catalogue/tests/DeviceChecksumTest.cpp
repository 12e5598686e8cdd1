#include "catalogue/DeviceChecksum.h"
#include "catalogue/DeviceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

constexpr std::size_t kCfg12 = 0;   // Special bytes 0/1
constexpr std::size_t kCfg14 = 14;  // Special bytes 14/15

// A hand-made image. Code bytes start at 0x00 with every mark empty, so an empty word can
// only count as 0x0FFF through its mark, and ID reads zero nibbles unless a word is placed.
struct TestImage {
    std::vector<std::uint8_t> code;
    std::vector<CellMark> codeMarks;
    std::vector<std::uint8_t> special;
    std::vector<CellMark> specialMarks;

    TestImage(std::size_t codeBytes, std::size_t specialBytes)
        : code(codeBytes, 0x00),
          codeMarks(codeBytes, CellMark::MarkEmpty),
          special(specialBytes, 0x00),
          specialMarks(specialBytes, CellMark::MarkEmpty) {}

    void SetWord(std::size_t index, std::uint16_t value, CellMark mark = CellMark::MarkDefined) {
        code.at(2 * index) = static_cast<std::uint8_t>(value >> 8);
        code.at(2 * index + 1) = static_cast<std::uint8_t>(value & 0xFF);
        codeMarks.at(2 * index) = mark;
        codeMarks.at(2 * index + 1) = mark;
    }

    void SetCfg(std::size_t at, std::uint16_t value) {
        special.at(at) = static_cast<std::uint8_t>(value >> 8);
        special.at(at + 1) = static_cast<std::uint8_t>(value & 0xFF);
        specialMarks.at(at) = CellMark::MarkDefined;
        specialMarks.at(at + 1) = CellMark::MarkDefined;
    }

    ChecksumImage View() const { return {code, codeMarks, special, specialMarks}; }
};

std::optional<std::uint16_t> Checksum(std::string_view device, const TestImage& image) {
    return CalculateDeviceChecksum(device, image.View());
}

// ---- The table ---------------------------------------------------------------------------

TEST(DeviceChecksumTable, HoldsTheFortyFourNamesInOrder) {
    const std::vector<std::string> expected = {
        "PIC14000",   "PIC16C52",   "PIC16C54",   "PIC16C54A",  "PIC16C54B",  "PIC16C54C",
        "PIC16CR54A", "PIC16CR54B", "PIC16CR54C", "PIC16C55",   "PIC16C55A",  "PIC16C56",
        "PIC16C56A",  "PIC16C57",   "PIC16C57C",  "PIC16CR57B", "PIC16CR57C", "PIC16C58A",
        "PIC16C58B",  "PIC16CR58A", "PIC16CR58B", "PIC16C505",  "PIC16C508",  "PIC16C509",
        "PIC16C554",  "PIC16C556",  "PIC16C558",  "PIC16C61",   "PIC16C620",  "PIC16C621",
        "PIC16C622",  "PIC16C62",   "PIC16C62A",  "PIC16C63",   "PIC16C64",   "PIC16C64A",
        "PIC16C65",   "PIC16C65A",  "PIC16C66",   "PIC16C67",   "PIC16C710",  "PIC16C71",
        "PIC16C711",  "PIC16C72",
    };
    EXPECT_EQ(GetChecksumEntryCount(), 44u);
    const auto table = ChecksumTable();
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(std::string(table[i].name), expected[i]) << "entry " << i;
        EXPECT_NE(table[i].rule, nullptr) << expected[i];
    }
}

TEST(DeviceChecksumTable, OnlyFiveNamesLackADeviceRow) {
    // These never match a selected device; every other name is a real row.
    const std::vector<std::string> orphans = {"PIC16C508", "PIC16C509", "PIC16C556", "PIC16C66",
                                              "PIC16C72"};
    for (const ChecksumEntry& entry : ChecksumTable()) {
        const bool orphan = std::find(orphans.begin(), orphans.end(), entry.name) != orphans.end();
        EXPECT_EQ(IsChipKnown(entry.name), !orphan) << entry.name;
    }
}

// ---- Lookup --------------------------------------------------------------------------------

TEST(DeviceChecksumLookup, IgnoresLetterCaseAndNeedsTheWholeName) {
    const ChecksumEntry* exact = FindChecksumRule("PIC16C54A");
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(FindChecksumRule("pic16c54a"), exact);
    EXPECT_EQ(FindChecksumRule("Pic16C54a"), exact);

    const ChecksumEntry* c54 = FindChecksumRule("pic16c54");
    ASSERT_NE(c54, nullptr);
    EXPECT_STREQ(c54->name, "PIC16C54");
    EXPECT_STREQ(FindChecksumRule("pic16cr57c")->name, "PIC16CR57C");

    EXPECT_EQ(FindChecksumRule(""), nullptr);
    EXPECT_EQ(FindChecksumRule("PIC16C5"), nullptr);
    EXPECT_EQ(FindChecksumRule("PIC16C54 "), nullptr);
    EXPECT_EQ(FindChecksumRule("PIC16C54AX"), nullptr);
}

TEST(DeviceChecksumLookup, LowerCaseNameComputesTheSameChecksum) {
    TestImage image(1032, 2);
    image.SetCfg(kCfg12, 0x0FFF);
    EXPECT_EQ(Checksum("pic16c54", image), Checksum("PIC16C54", image));
    EXPECT_EQ(Checksum("pic16c54", image), std::optional<std::uint16_t>(0x0DFB));
}

TEST(DeviceChecksumLookup, DevicesWithoutAnEntryAreNotSupported) {
    const TestImage image(1032, 2);
    for (const char* name : {"PIC12C508", "PIC12C509", "PIC16F84", "24C02", "", "PIC16C68"}) {
        EXPECT_EQ(FindChecksumRule(name), nullptr) << name;
        EXPECT_EQ(Checksum(name, image), std::nullopt) << name;
    }
    // The table rows are real devices that simply have no rule.
    EXPECT_TRUE(IsChipKnown("PIC12C508"));
    EXPECT_TRUE(IsChipKnown("PIC12C509"));
}

TEST(DeviceChecksumLookup, NamesWithoutADeviceRowAreStillFoundByName) {
    TestImage image(1032, 2);
    image.SetCfg(kCfg12, 0x0020);  // no bit of 0xFD0: NIB(0..63) of empty words, 64 * 15
    EXPECT_FALSE(IsChipKnown("PIC16C508"));
    ASSERT_NE(FindChecksumRule("PIC16C508"), nullptr);
    EXPECT_EQ(Checksum("PIC16C508", image), std::optional<std::uint16_t>(0x03C0));
}

TEST(DeviceChecksumLookup, SpelledOutNotSupportedText) {
    EXPECT_STREQ(kChecksumNotSupportedText,
                 "Checksum is not supported for the selected device\n"
                 "This feature will be implemented in the future");
}

// ---- Every rule, by hand -------------------------------------------------------------------
//
// Unless a case says otherwise every Code word is empty (0x0FFF): it adds 4095 to SUM, 15 to
// NIB and 0 to X7. ID reads placed words; past the end of Code it reads 0xFF bytes, 0x0F0F.

struct Word {
    std::size_t index;
    std::uint16_t value;
    CellMark mark = CellMark::MarkDefined;
};

struct RuleCase {
    const char* device;
    std::size_t codeBytes;
    std::size_t cfgAt;
    std::uint16_t cfg;
    std::vector<Word> words;
    std::uint16_t expected;
    const char* why;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.device << ": " << c.why; }

constexpr CellMark kEmpty = CellMark::MarkEmpty;
// ID words stored but never marked: ID must not look at marks.
const std::vector<Word> kId512 = {{256, 0x0FF1, kEmpty}, {257, 0x0FF2, kEmpty},
                                  {258, 0x0FF3, kEmpty}, {259, 0x0FF4, kEmpty}};   // c.d = 0x0304
const std::vector<Word> kId1024 = {{512, 0x0005, kEmpty}, {513, 0x0006, kEmpty},
                                   {514, 0x0007, kEmpty}, {515, 0x0008, kEmpty}};  // 0x0708
const std::vector<Word> kId2048 = {{1024, 0x0A0A, kEmpty}, {1025, 0x0B0B, kEmpty},
                                   {1026, 0x0C0C, kEmpty}, {1027, 0x0D0D, kEmpty}};  // 0x0C0D
const std::vector<Word> kId8192 = {{4096, 0x0001, kEmpty}, {4097, 0x0002, kEmpty},
                                   {4098, 0x0003, kEmpty}, {4099, 0x0004, kEmpty}};  // 0x0304

const std::vector<RuleCase> kRuleCases = {
    // 12-bit families.
    {"PIC16C52", 768, kCfg12, 0x0008, {{0, 0x0ABC}}, 0xF945, "383*4095 + 0xABC + 8"},
    {"PIC16C52", 768, kCfg12, 0x0003, {{0, 0x0ABC}}, 0x1681, "383*15 + NIB(0xABC)=13 + 3"},
    {"PIC16C54", 1032, kCfg12, 0x0FFF, {}, 0x0DFB, "512*4095 + 0x00B + 0xFF0"},
    {"PIC16C54A", 1032, kCfg12, 0x0FFF, {}, 0xFE0B, "512*4095 + 0x00B"},
    {"PIC16C54B", 1032, kCfg12, 0x0007, kId512, 0x06CB, "64*15 + 0x0304 + 7"},
    {"PIC16C54C", 1032, kCfg12, 0x0007, kId512, 0x06CB, "shares PIC16C54B"},
    {"PIC16C55A", 1032, kCfg12, 0x0007, kId512, 0x06CB, "shares PIC16C54B"},
    {"PIC16C54B", 1032, kCfg12, 0x0008, kId512, 0xFE08, "512*4095 + 8"},
    {"PIC16CR54A", 1032, kCfg12, 0x0007, {}, 0x12D6, "64*15 + ID past end 0x0F0F + 7"},
    {"PIC16CR54C", 1032, kCfg12, 0x0007, {}, 0x12D6, "shares PIC16CR54A"},
    {"PIC16C55", 1032, kCfg12, 0x0FFF, {}, 0x0DFF, "512*4095 + 0x00F + 0xFF0"},
    {"PIC16C56", 2056, kCfg12, 0x0FFF, {}, 0x1BEF, "1024*4095 + 0xFFF + 0xFF0"},
    {"PIC16C56A", 2056, kCfg12, 0x0000, kId1024, 0x1AB8, "64*15 + 0x0708 + 0xFF0"},
    {"PIC16C57", 4104, kCfg12, 0x0008, {}, 0x07F8, "2048*4095 + 8 + 0xFF0"},
    {"PIC16C58A", 4104, kCfg12, 0x0008, {}, 0x07F8, "shares PIC16C57"},
    {"PIC16C57", 4104, kCfg12, 0x0FF7, {}, 0x87F7, "2048*15 + 7 + 0xFF0"},
    {"PIC16C57C", 4104, kCfg12, 0x0FF7, kId2048, 0x9404, "2048*15 + 0x0C0D + 0xFF7"},
    {"PIC16CR57B", 4104, kCfg12, 0x0007, kId2048, 0x0FD4, "64*15 + 0x0C0D + 7"},
    {"PIC16CR58B", 4104, kCfg12, 0x0007, kId2048, 0x0FD4, "shares PIC16CR57B"},
    {"PIC16C58B", 4104, kCfg12, 0x0007, kId2048, 0x8414, "2048*15 + 0x0C0D + 7"},
    {"PIC16C505", 2056, kCfg12, 0x0020, kId1024, 0x06E8, "64*4095 + 0x0708 + 0x20"},
    {"PIC16C505", 2056, kCfg12, 0x0010, {}, 0xEC11, "1023*4095 + 0x10"},
    {"PIC16C508", 1032, kCfg12, 0x0010, {}, 0xEE11, "511*4095 + 0x10"},
    {"PIC16C509", 2056, kCfg12, 0x0008, {}, 0x03C8, "bit 3 is outside 0xFF7: 64*15 + 8"},
    {"PIC16C509", 2056, kCfg12, 0x0001, {}, 0xEC02, "1023*4095 + 1"},
    {"PIC14000", 8192, kCfg12, 0x0010, {}, 0xFB5F, "4032*15 + 0x0F0F + 0x10"},
    {"PIC14000", 8192, kCfg12, 0x0000, {}, 0xF040, "4032*4095"},
    // 14-bit families.
    {"PIC16C554", 1024, kCfg14, 0x0008, {}, 0xFE08, "512*4095 + 8"},
    {"PIC16C554", 1024, kCfg14, 0x00C0, {}, 0x0F0F, "ID past end; 0xC0 AND 0x3F3F = 0"},
    {"PIC16C620", 1024, kCfg14, 0x00C0, {}, 0x0F4F, "ID past end + (0xC0 AND 0x3F7F)"},
    {"PIC16C556", 2048, kCfg14, 0x1590, {}, 0x1110, "0x3FB0 wins: 1024*4095 + 0x1510"},
    {"PIC16C556", 2048, kCfg14, 0x0000, {}, 0x0F0F, "ID past end"},
    {"PIC16C621", 2048, kCfg14, 0x0040, {}, 0x0F4F, "ID past end + 0x40"},
    {"PIC16C622", 4096, kCfg14, 0x3FFF, {}, 0x377F, "2048*4095 + 0x3F7F"},
    {"PIC16C62A", 4096, kCfg14, 0x0000, {}, 0x4E8F, "ID past end + 0x3F80"},
    {"PIC16C63", 8192, kCfg14, 0x0000, {}, 0x4E8F, "ID past end + 0x3F80"},
    {"PIC16C63", 8192, kCfg14, 0x0010, {}, 0x2F90, "4096*4095 + 0x10 + 0x3F80"},
    {"PIC16C64", 4096, kCfg14, 0x3FA0, {}, 0x2F20, "4096*4095, half past the end + 0x3F20"},
    {"PIC16C64A", 4096, kCfg14, 0x0000, {}, 0x0F0F, "ID past end"},
    {"PIC16C65", 8192, kCfg14, 0x0000, {{0, 0x1234}}, 0x3FA5, "X7(0x1234)=0x25 + 0x3F80"},
    {"PIC16C65A", 8192, kCfg14, 0x0041, {}, 0x4E8F, "0x0F0F + (0x41 AND 0x3F) + 0x3F7F"},
    {"PIC16C66", 8192, kCfg14, 0x0041, {}, 0x4E8F, "shares PIC16C65A"},
    {"PIC16C67", 16384, kCfg14, 0x0000, kId8192, 0x0304, "ID(8192) inside Code"},
    {"PIC16C67", 16384, kCfg14, 0x3FFF, {}, 0x1F7F, "8192*4095 + 0x3F7F"},
    {"PIC16C710", 1024, kCfg14, 0x0040, {}, 0x0F0F, "64*4095 + 0x0F0F + 0x40"},
    {"PIC16C710", 1024, kCfg14, 0x0010, {}, 0xFE10, "512*4095 + 0x10"},
    {"PIC16C711", 2048, kCfg14, 0x3FE0, {}, 0x4EAF, "all of 0x3FE0: 64*4095 + 0x0F0F + 0x3FE0"},
    {"PIC16C711", 2048, kCfg14, 0x3FC0, {}, 0x3BC0, "1024*4095 + 0x3FC0"},
    {"PIC16C61", 2048, kCfg14, 0x000F, {{0, 0x1234}}, 0x0094, "0x25 + (0x0F OR 0x60)"},
    {"PIC16C61", 2048, kCfg14, 0x001F, {{0, 0x1234}}, 0x3E34, "1023*4095 + 0x1234 + 0x1F + 0x3FE0"},
    {"PIC16C71", 2048, kCfg14, 0x3FFF, {{0, 0x1234}}, 0x00A4, "all of 0x3FE0: 0x25 + 0x7F"},
    {"PIC16C71", 2048, kCfg14, 0x2000, {{0, 0x1234}}, 0x3E15, "1023*4095 + 0x1234 + 0x3FE0"},
};

class DeviceChecksumRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DeviceChecksumRule, MatchesTheHandComputedValue) {
    const RuleCase& c = GetParam();
    TestImage image(c.codeBytes, c.cfgAt + 2);
    image.SetCfg(c.cfgAt, c.cfg);
    for (const Word& w : c.words) {
        image.SetWord(w.index, w.value, w.mark);
    }
    EXPECT_EQ(Checksum(c.device, image), std::optional<std::uint16_t>(c.expected))
        << c.device << " cfg 0x" << std::hex << c.cfg << ": " << c.why;
}

// Cases are named by device and position, e.g. PIC16C54_3.
INSTANTIATE_TEST_SUITE_P(AllRules, DeviceChecksumRule, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& param) {
                             return std::string(param.param.device) + "_" + std::to_string(param.index);
                         });

// ---- Branch selection ----------------------------------------------------------------------

struct BranchCase {
    std::uint16_t cfg;
    std::uint16_t expected;
    const char* why;
};

// m = cfg AND 0x3FB0 picks one of four sums by equality.
TEST(DeviceChecksumBranches, Pic16C72TakesEachOfItsFourBranches) {
    const std::vector<BranchCase> cases = {
        {0x0080, 0x0304, "m = 0x0080: ID(512)"},
        {0x0081, 0x0305, "bits outside 0x3FB0 do not change m; +1 from the added term"},
        {0x1590, 0x1614, "m = 0x1590: 512*4095 + 0x0304 + 0x1510"},
        {0x2AA0, 0x352F, "m = 0x2AA0: 1024*4095 + ID past end 0x0F0F + 0x2A20"},
        {0x0090, 0xF810, "any other m: 2048*4095 + 0x10"},
        {0x3FFF, 0x377F, "any other m: 2048*4095 + 0x3F7F"},
    };
    TestImage image(4096, 16);
    for (const Word& w : kId512) {
        image.SetWord(w.index, w.value, w.mark);
    }
    for (const BranchCase& c : cases) {
        image.SetCfg(kCfg14, c.cfg);
        EXPECT_EQ(Checksum("PIC16C72", image), std::optional<std::uint16_t>(c.expected))
            << std::hex << c.cfg << ": " << c.why;
    }
}

// Any bit of 0x3FB0 takes the first branch; both later masks lie inside it, so a cfg made of
// their bits alone still takes the full sum, and only a cfg clear of 0x3FB0 reaches ID.
TEST(DeviceChecksumBranches, Pic16C558TestsItsMasksInOrder) {
    const std::vector<BranchCase> cases = {
        {0x1590, 0x0D10, "2048*4095 + 0x1510, not SUM(0..511) + ID"},
        {0x2AA0, 0x2220, "2048*4095 + 0x2A20, not SUM(0..1023) + ID"},
        {0x0008, 0x0F17, "clear of 0x3FB0: ID past end + 8"},
    };
    TestImage image(4096, 16);
    for (const BranchCase& c : cases) {
        image.SetCfg(kCfg14, c.cfg);
        EXPECT_EQ(Checksum("PIC16C558", image), std::optional<std::uint16_t>(c.expected))
            << std::hex << c.cfg << ": " << c.why;
    }
}

TEST(DeviceChecksumBranches, Pic16C62SumsOrFoldsWithX7) {
    TestImage image(4096, 16);
    image.SetWord(0, 0x1234);
    image.SetCfg(kCfg14, 0x0000);
    EXPECT_EQ(Checksum("PIC16C62", image), std::optional<std::uint16_t>(0x3FA5));  // 0x25 + 0x3F80
    image.SetCfg(kCfg14, 0x3FFF);
    // 2047*4095 + 0x1234 + 0x3F + 0x3F80
    EXPECT_EQ(Checksum("PIC16C62", image), std::optional<std::uint16_t>(0x39F4));
}

// ---- Edge cases ----------------------------------------------------------------------------

TEST(DeviceChecksumEdges, New14BitImageCountsBlankWordsAndLeftOutWordsAsEmpty) {
    // PIC16C710: cfg 0x3FFF has bits of 0x3FB0, so SUM(0..511) + (cfg AND 0x3FFF).
    TestImage image(1024, 16);
    for (std::size_t i = 0; i < 512; ++i) {
        image.SetWord(i, 0x3FFF);
    }
    image.SetCfg(kCfg14, 0x3FFF);
    EXPECT_EQ(Checksum("PIC16C710", image), std::optional<std::uint16_t>(0x3DFF));  // 513*0x3FFF

    // Only the high byte's mark counts.
    image.codeMarks[2 * 6 + 1] = CellMark::MarkEmpty;
    EXPECT_EQ(Checksum("PIC16C710", image), std::optional<std::uint16_t>(0x3DFF));

    // A word a HEX file left out counts 0x0FFF whatever its bytes hold.
    image.codeMarks[2 * 5] = CellMark::MarkEmpty;
    EXPECT_EQ(Checksum("PIC16C710", image), std::optional<std::uint16_t>(0x0DFF));
}

TEST(DeviceChecksumEdges, MismatchedWordsCountTheirStoredValue) {
    TestImage image(1024, 16);
    for (std::size_t i = 0; i < 512; ++i) {
        image.SetWord(i, 0x3FFF);
    }
    image.SetWord(7, 0x0000, CellMark::MarkMismatch);
    image.SetCfg(kCfg14, 0x3FFF);
    EXPECT_EQ(Checksum("PIC16C710", image), std::optional<std::uint16_t>(0xFE00));  // 512*0x3FFF
}

TEST(DeviceChecksumEdges, Pic16C54WithEmptyConfigTakesThePlainSum) {
    TestImage image(1032, 2);
    for (std::size_t i = 0; i < 516; ++i) {
        image.SetWord(i, static_cast<std::uint16_t>(i));
    }
    // The stored bytes would pick the NIB branch; the empty mark makes cfg 0x0FFF.
    image.special = {0x00, 0x00};
    image.specialMarks = {CellMark::MarkEmpty, CellMark::MarkDefined};
    // 0 + 1 + ... + 511 = 130816 = 0x1FF00, + 0x00B + 0xFF0; words 512..515 take no part.
    EXPECT_EQ(Checksum("PIC16C54", image), std::optional<std::uint16_t>(0x0EFB));
}

TEST(DeviceChecksumEdges, IdContributesOnlyTheThirdAndFourthLowNibbles) {
    // PIC16C54B with cfg 0: NIB(0..63) of empty words (960) + ID(512).
    TestImage image(1032, 2);
    image.SetCfg(kCfg12, 0x0000);
    for (const Word& w : kId512) {
        image.SetWord(w.index, w.value, w.mark);
    }
    EXPECT_EQ(Checksum("PIC16C54B", image), std::optional<std::uint16_t>(0x03C0 + 0x0304));

    // a and b, and the high nibbles of every ID word, are lost in the 16-bit result.
    image.SetWord(256, 0x0AFE, kEmpty);
    image.SetWord(257, 0x0B7D, kEmpty);
    image.code[2 * 258 + 1] = 0xF3;  // high nibble of c's low byte
    image.code[2 * 259] = 0x05;      // high byte of d
    EXPECT_EQ(Checksum("PIC16C54B", image), std::optional<std::uint16_t>(0x03C0 + 0x0304));

    // c and d are the low nibbles of the words' low bytes.
    image.SetWord(258, 0x0009, CellMark::MarkDefined);
    image.SetWord(259, 0x000E, CellMark::MarkMismatch);
    EXPECT_EQ(Checksum("PIC16C54B", image), std::optional<std::uint16_t>(0x03C0 + 0x090E));
}

TEST(DeviceChecksumEdges, IdReadsPastTheEndOfCodeAsErasedBytes) {
    // PIC16C54B's ID(512) with a Code buffer of 516 bytes: a and b inside, c and d past the end.
    TestImage image(516, 2);
    image.SetCfg(kCfg12, 0x0000);
    image.SetWord(256, 0x0001);
    image.SetWord(257, 0x0002);
    EXPECT_EQ(Checksum("PIC16C54B", image), std::optional<std::uint16_t>(0x03C0 + 0x0F0F));

    // Cut in the middle of word d: its low byte is already past the end.
    TestImage cut(519, 2);
    cut.SetCfg(kCfg12, 0x0000);
    cut.SetWord(258, 0x0003);
    EXPECT_EQ(Checksum("PIC16C54B", cut), std::optional<std::uint16_t>(0x03C0 + 0x030F));
}

TEST(DeviceChecksumEdges, WordsPastTheEndOfCodeCountAsEmpty) {
    // PIC16C54 cfg 0x0FFF sums words 0..511 of a 5-byte Code buffer: words 0 and 1 hold values,
    // the half word 2 and everything after count 0x0FFF.
    TestImage image(5, 2);
    image.SetWord(0, 0x0001);
    image.SetWord(1, 0x0002);
    image.code[4] = 0x00;
    image.codeMarks[4] = CellMark::MarkDefined;
    image.SetCfg(kCfg12, 0x0FFF);
    // 3 + 510*4095 + 0x00B + 0xFF0 = 0x1FEE00
    EXPECT_EQ(Checksum("PIC16C54", image), std::optional<std::uint16_t>(0xEE00));

    // Marks shorter than the bytes: unmarked words are empty.
    image.codeMarks.resize(2);
    EXPECT_EQ(Checksum("PIC16C54", image), std::optional<std::uint16_t>(0xEE00 - 2 + 0x0FFF));
}

TEST(DeviceChecksumEdges, MissingConfigWordCountsAsEmpty) {
    // PIC16C710 with 2 Special bytes: the word at 14/15 is missing, so cfg = 0x0FFF,
    // which has bits of 0x3FB0: 512*4095 + 0x0FFF.
    TestImage image(1024, 2);
    image.SetCfg(0, 0x0000);
    EXPECT_EQ(Checksum("PIC16C710", image), std::optional<std::uint16_t>(0x0DFF));

    // Bytes present but no marks for them.
    TestImage unmarked(1024, 16);
    unmarked.SetCfg(kCfg14, 0x0000);
    unmarked.specialMarks.resize(14);
    EXPECT_EQ(Checksum("PIC16C710", unmarked), std::optional<std::uint16_t>(0x0DFF));
}

TEST(DeviceChecksumEdges, Pic14000TakesItsConfigWordFromSpecialBytes0And1) {
    TestImage image(8192, 16);
    image.SetCfg(0, 0x0000);
    image.SetCfg(kCfg14, 0x3FFF);
    EXPECT_EQ(Checksum("PIC14000", image), std::optional<std::uint16_t>(0xF040));  // 4032*4095
}

TEST(DeviceChecksumEdges, EveryRuleStaysInsideEmptyOrTinyBuffers) {
    const TestImage none(0, 0);
    TestImage tiny(3, 1);
    tiny.code = {0x12, 0x34, 0x56};
    tiny.codeMarks = {CellMark::MarkDefined, CellMark::MarkDefined, CellMark::MarkDefined};
    tiny.special = {0x00};
    tiny.specialMarks = {CellMark::MarkDefined};
    for (const ChecksumEntry& entry : ChecksumTable()) {
        EXPECT_TRUE(Checksum(entry.name, none).has_value()) << entry.name;
        EXPECT_TRUE(Checksum(entry.name, tiny).has_value()) << entry.name;
    }
    // PIC16C554 on no Code at all: cfg 0x0FFF has bit 3, SUM(0..511) of empty words + 0x0F3F.
    EXPECT_EQ(Checksum("PIC16C554", none), std::optional<std::uint16_t>(0x0D3F));
}

}  // namespace
}  // namespace korvane
