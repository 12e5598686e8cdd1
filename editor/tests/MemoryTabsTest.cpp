/*
 * Checks BuildMemoryTabs, which turns a CHexDoc into an ordered list of tabs, each giving a memory
 * type, a label and whether it is shown as words. Every parameter case builds the document either
 * as a new image for a named chip or as a 64-byte binary image, with or without a device, and then
 * compares the whole tab list. A second test checks the helpers that convert displayed addresses
 * to byte offsets and back: word memories double the address, and Data memories use it unchanged.
 */
#include "editor/MemoryTabs.h"
#include "tests/support/Chips.h"

#include "image/HexDoc.h"

#include <gtest/gtest.h>
#include <ostream>

namespace korvane {

// Lets gtest print a mismatching tab as label, memory number and byte or word mode.
void PrintTo(const MemoryTab& tab, std::ostream* out) {
    *out << tab.label << "/" << static_cast<int>(tab.memory) << (tab.wordMode ? " words" : " bytes");
}

namespace {

struct TabsCase {
    const char* name;
    const char* imageDevice;  // empty: a binary image of 64 bytes
    const char* binaryGiven;  // the device a binary image was given, if any
    std::vector<MemoryTab> tabs;
};

void PrintTo(const TabsCase& c, std::ostream* os) { *os << c.name; }

class MemoryTabsTest : public ::testing::TestWithParam<TabsCase> {};

TEST_P(MemoryTabsTest, TabsOfTheDocument) {
    const TabsCase& c = GetParam();
    CHexDoc doc;
    // A non-empty chip name builds a new image for that chip. An empty one takes the binary
    // branch.
    if (*c.imageDevice) {
        doc.NewImage(testing::Chip(c.imageDevice));
    } else {
        doc.SetBinaryImage(std::vector<std::uint8_t>(64, 0x00));
        if (*c.binaryGiven) doc.SetDevice(&testing::Chip(c.binaryGiven));
    }
    EXPECT_EQ(BuildMemoryTabs(doc), c.tabs);
}

// One case labels its Code memory "Data" but keeps it in word mode. A binary image given a
// word-organised device is shown as words, and one without a device is shown as bytes.
INSTANTIATE_TEST_SUITE_P(
    MemoryTabs, MemoryTabsTest,
    ::testing::Values(
        TabsCase{"Pic16F84", "PIC16F84", "",
                 {{MemoryType::Code, "Code", true}, {MemoryType::Data, "Data", false},
                  {MemoryType::Special, "Special", true}}},
        TabsCase{"TwelveBitPicHasNoData", "PIC12C508", "",
                 {{MemoryType::Code, "Code", true}, {MemoryType::Special, "Special", true}}},
        TabsCase{"Eeprom24", "24LC256", "", {{MemoryType::Data, "Data", false}}},
        TabsCase{"Eeprom93x16ShowsCodeAsData", "93C46B", "", {{MemoryType::Code, "Data", true}}},
        TabsCase{"BinaryImageGiven93x16ShowsWords", "", "93LC56B", {{MemoryType::Data, "Data", true}}},
        TabsCase{"BinaryImageWithoutDeviceShowsBytes", "", "", {{MemoryType::Data, "Data", false}}}),
    [](const auto& param) { return std::string(param.param.name); });

// In Code and Special, word addresses 0 to 3 cover bytes 0 to 7, and address 0x100 is offset
// 0x200. Byte offsets 10 to 13 map back to words 5 to 6. Data uses the same numbers both ways.
TEST(MemoryTabsTest, AddressesOfWordMemoriesAreDoubled) {
    EXPECT_EQ(FillRangeOffsets(MemoryType::Code, 0, 3).first, 0);
    EXPECT_EQ(FillRangeOffsets(MemoryType::Special, 0, 3).last, 7);  // whole words
    EXPECT_EQ(FillRangeOffsets(MemoryType::Data, 2, 3).last, 3);
    EXPECT_EQ(GoToOffset(MemoryType::Code, 0x100), 0x200);
    EXPECT_EQ(GoToOffset(MemoryType::Data, 0x100), 0x100);
    EXPECT_EQ(SelectionAddresses(MemoryType::Code, 10, 13).first, 5);
    EXPECT_EQ(SelectionAddresses(MemoryType::Code, 10, 13).last, 6);
    EXPECT_EQ(SelectionAddresses(MemoryType::Data, 10, 13).last, 13);
}

}  // namespace
}  // namespace korvane
