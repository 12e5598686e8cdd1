#include "config/BitText.h"
#include "config/ConfigEditor.h"
#include "config/DeviceConfigurationRule.h"
#include "config/tests/ConfigTestSupport.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::Hex;
using testing::Session;

TEST(BitText, WritesRunsHighestFirst) {
    struct Case {
        std::uint16_t mask;
        const char* ranges;
    };
    const Case cases[] = {
        {0x0000, ""}, {0x0008, "3"}, {0x0003, "1-0"}, {0x3F70, "13-8, 6-4"},
        {0x0013, "4, 1-0"}, {0x8001, "15, 0"}, {0xFFFF, "15-0"},
    };
    for (const Case& c : cases) EXPECT_EQ(BitRanges(c.mask), c.ranges) << Hex(c.mask);
}

TEST(BitText, WritesEachFieldWithItsValue) {
    struct Case {
        std::vector<std::uint16_t> fields;
        std::uint16_t value;
        const char* text;
    };
    const Case cases[] = {
        {{0x0003}, 0x0001, "1-0=01"},
        {{0x0013}, 0x0011, "4=1, 1-0=01"},
        // Adjacent pairs stay apart and come highest first, whatever order they are given in.
        {{0x0060, 0x0300, 0x3000, 0x0C00}, 0x2A40, "13-12=10, 11-10=10, 9-8=10, 6-5=10"},
        {{0x0030, 0x0000, 0x3000}, 0x0000, "13-12=00, 5-4=00"},
        {{0x0004}, 0xFFFB, "2=0"},  // bits outside the fields do not show
        {{}, 0xFFFF, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BitAssignments(c.fields, c.value), c.text) << Hex(c.value);
}

TEST(ControlBits, NameTheFieldsAndCodeOfEachControl) {
    struct Case {
        std::uint8_t specFeaturesId;
        int id;
        std::uint16_t mask;
        std::uint16_t whenChecked;
    };
    const Case cases[] = {
        {1, 1014, 0x3FF0, 0x0000},   // checked protects: the bits go to 0
        {5, 1014, 0x0010, 0x0000},   // the code-protect mask is the dispatch parameter
        {1, 1017, 0x0004, 0x0004},
        {1, 1021, 0x0003, 0x0001},
        {13, 1038, 0x3F60, 0x2A40},  // code 2 into all four protection pairs
        {12, 1038, 0x3F60, 0x0000},  // "Invalid Selection" is never written: code 0
        {14, 1035, 0x0013, 0x0010},  // code 4: its high bit lands in bit 4
        {24, 1027, 0x0C00, 0x0C00},
        {1, 9999, 0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        Session session("PIC16F84", 0x3FFF, c.specFeaturesId);
        const ControlBits bits = session.Editor().BitsOf(c.id);
        EXPECT_EQ(bits.mask, c.mask) << "id " << int(c.specFeaturesId) << " control " << c.id;
        EXPECT_EQ(bits.whenChecked, c.whenChecked) << "id " << int(c.specFeaturesId) << " control " << c.id;
    }
}

// What a control says it writes is what OK writes: for every editor, clicking a control
// puts its bits into the composed word as BitsOf says.
TEST(ControlBits, AgreeWithTheComposedWordInEveryEditor) {
    for (const ConfigDispatchRow& row : ConfigDispatchTable()) {
        for (std::uint16_t start : {std::uint16_t{0x0000}, std::uint16_t{0x3FFF}}) {
            Session session("PIC16F84", start, row.specFeaturesId);
            ConfigEditor& editor = session.Editor();
            for (const ControlState& control : std::vector<ControlState>(editor.Controls().begin(),
                                                                         editor.Controls().end())) {
                if (editor.Click(control.id) != ClickResult::Done) continue;
                const ControlState* now = editor.Control(control.id);
                const ControlBits bits = editor.BitsOf(control.id);
                const std::uint16_t expected =
                    now->checked ? bits.whenChecked : static_cast<std::uint16_t>(bits.mask ^ bits.whenChecked);
                unsigned fields = 0;
                for (std::uint16_t field : bits.fields) fields |= field;
                EXPECT_EQ(fields, bits.mask) << "control " << control.id;
                EXPECT_EQ(*editor.ComposeWord() & bits.mask, expected)
                    << "id " << int(row.specFeaturesId) << " control " << control.id << " from " << Hex(start);
            }
        }
    }
}

TEST(DeviceConfigurationRule, NeedsAnImageOfAPicAndNoRun) {
    struct Case {
        const char* imageDevice;  // empty: a binary image, which has no device
        bool hasImage;
        bool runActive;
        bool enabled;
    };
    const Case cases[] = {
        {"PIC16F84", true, false, true},
        {"PIC12C508", true, false, true},
        {"24LC00", true, false, false},   // serial EEPROM
        {"93LC46A", true, false, false},
        {"PIC16F84", true, true, false},  // board run active
        {"PIC16F84", false, false, false},
        {"", true, false, false},
    };
    for (const Case& c : cases) {
        CHexDoc image;
        if (*c.imageDevice) image.NewImage(testing::Chip(c.imageDevice));
        else image.SetBinaryImage({0x3F, 0xFF});
        EXPECT_EQ(IsDeviceConfigurationEnabled(c.hasImage ? &image : nullptr, c.runActive), c.enabled)
            << c.imageDevice << " image " << c.hasImage << " run " << c.runActive;
    }
}

}  // namespace
}  // namespace korvane
