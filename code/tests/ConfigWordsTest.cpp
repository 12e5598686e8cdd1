/*
 * Checks that DescribeConfigWord renders an image's configuration word as "caption: value" pairs
 * joined by semicolons, as a configuration editor would show it. It also checks that the text is
 * an empty string when the image holds no configuration word or the device has no editor for one.
 * The first case also shows that describing the word only reads the document.
 */
#include "code/ConfigWords.h"
#include "catalogue/DeviceTable.h"
#include "config/ConfigWord.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "tests/support/Chips.h"

#include <gtest/gtest.h>

namespace korvane::code {
namespace {

TEST(ConfigWords, ExampleWordReadsAsTheEditorShowsIt) {
    CHexDoc doc;
    SilentPrompter prompter;
    ASSERT_TRUE(LoadDocument(doc, std::string(EXAMPLES) + "/pic16f84-demo.hex", FindChip("PIC16F84"), prompter).IsOk());
    // A copy of the special-memory bytes taken before describing, so the test can show the call
    // leaves them and the modified flag untouched.
    const std::vector<std::uint8_t> before = doc.Special().bytes;
    EXPECT_EQ(DescribeConfigWord(doc),
              "Oscillator Selection: XT oscillator; Program Memory Code Protection: off; "
              "Power-up Timer Enable: on; Watchdog Timer Enable: off");
    EXPECT_EQ(doc.Special().bytes, before);
    EXPECT_FALSE(doc.IsModified());
}

TEST(ConfigWords, TwelveBitWordAndTrailingBlanksOfCaptions) {
    CHexDoc doc;
    doc.NewImage(testing::Chip("PIC16C505"));
    // A 12-bit core's word goes through the same path as the 14-bit one, and the expected captions
    // end right before their colons with no trailing blanks.
    ASSERT_TRUE(StoreConfigWord(doc, 0, 0x0FF6));  // external RC / RB4, MCLR on, watchdog off
    EXPECT_EQ(DescribeConfigWord(doc),
              "Oscillator: External RC Oscillator / RB4 function; Program Memory Code Protection: off; "
              "MCLR Enable: on; Watchdog Timer Enable: off");
}

TEST(ConfigWords, NothingWithoutAWordOrAnEditor) {
    CHexDoc noWord;
    noWord.LayOutEmpty(testing::Chip("PIC16F84"));  // a HEX file without a configuration word
    EXPECT_EQ(DescribeConfigWord(noWord), "");
    CHexDoc eeprom;
    // An EEPROM device gets an empty string too, even though it has an image, because it has no
    // configuration word to describe.
    eeprom.NewImage(testing::Chip("24LC256"));
    EXPECT_EQ(DescribeConfigWord(eeprom), "");
}

}  // namespace
}  // namespace korvane::code
