#include "catalogue/DeviceTable.h"
#include "catalogue/MemoryTypes.h"
#include "config/ConfigEditor.h"
#include "config/tests/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvane {
namespace {

using testing::Hex;
using testing::Session;

// Words an assembler builds from the configuration constants of the gputils device headers
// (p16f84.inc, p16f628.inc, ... ANDed as in a __CONFIG line). Each case starts from the blank
// image, clicks the controls that mean those settings and presses OK; the editor must build
// the header's word, except in bits where the two do not agree on meaning (noted per case).
// Opening the header's word and pressing OK must give the same word back.
struct HeaderCase {
    const char* device;
    const char* constants;
    std::uint16_t header;
    std::vector<int> clicks;
    std::uint16_t expected;
};

TEST(ConfigHeaderWords, ClicksBuildTheAssemblersWord) {
    const std::vector<HeaderCase> cases = {
        {"PIC16F84", "_CP_OFF & _WDT_ON & _PWRTE_OFF & _XT_OSC", 0x3FFD, {1021}, 0x3FFD},
        {"PIC16F84", "_CP_ON & _PWRTE_ON & _WDT_OFF & _HS_OSC", 0x0002, {1014, 1016, 1017, 1020}, 0x0002},
        {"PIC16CR84", "_CP_ON & _DP_ON & _PWRTE_OFF & _WDT_ON & _XT_OSC", 0x000D, {1014, 1015, 1021}, 0x000D},
        {"PIC16C71", "_CP_ON & _PWRTE_ON & _WDT_OFF & _RC_OSC", 0x3FEB, {1014, 1017}, 0x3FEB},
        // Brown-out is on in the blank word: turning it off frees the timer box.
        {"PIC16C710", "_CP_ON & _BODEN_OFF & _PWRTE_ON & _WDT_ON & _LP_OSC", 0x0004,
         {1014, 1015, 1016, 1022}, 0x0004},
        // p16c54.inc: bits 11-4 mean nothing on this part and come out 0.
        {"PIC16C54", "_CP_ON & _WDT_ON & _HS_OSC", 0x0FF6, {1014, 1020}, 0x0006},
        {"PIC16C54C", "_CP_OFF & _WDT_ON & _XT_OSC", 0x0FFD, {1021}, 0x0FFD},
        {"PIC16C54C", "_CP_ON & _WDT_OFF & _LP_OSC", 0x0000, {1014, 1017, 1022}, 0x0000},
        {"PIC12C508", "_MCLRE_OFF & _CP_ON & _WDT_ON & _IntRC_OSC", 0x0FE6, {1016, 1014, 1020}, 0x0FE6},
        {"PIC16C505", "_CP_ON & _MCLRE_OFF & _WDT_ON & _ExtRC_OSC_RB4EN", 0x000E, {1014, 1016, 1034}, 0x000E},
        {"PIC12C671", "_CP_75 & _MCLRE_OFF & _PWRTE_ON & _WDT_OFF & _INTRC_OSC", 0x1524,
         {1039, 1041, 1018, 1017, 1035}, 0x1524},
        {"PIC12C672", "_CP_50 & _MCLRE_ON & _PWRTE_OFF & _WDT_ON & _EXTRC_OSC_CLKOUT", 0x2ADF, {1038}, 0x2ADF},
        // Brown-out stays on; off and on again checks the timer box.
        {"PIC16F628",
         "_CP_OFF & _CPD_OFF & _LVP_OFF & _BOREN_ON & _MCLRE_ON & _PWRTE_ON & _WDT_OFF & _INTRC_OSC_NOCLKOUT",
         0x3F70, {1042, 1042, 1029, 1017, 1035}, 0x3F70},
        {"PIC16F628",
         "_CP_50 & _CPD_ON & _BOREN_OFF & _MCLRE_OFF & _PWRTE_OFF & _WDT_ON & _ER_OSC_CLKOUT", 0x2A9F,
         {1038, 1028, 1042, 1041}, 0x2A9F},
        {"PIC16F819",
         "_CP_ALL & _CCP1_RB3 & _DEBUG_ON & _WRT_512 & _CPD_ON & _LVP_ON & _BOREN_ON & _MCLRE_OFF & "
         "_PWRTE_OFF & _WDT_ON & _FOSC_EC",
         0x04CF, {1045, 1044, 1030, 1038, 1028, 1041, 1019}, 0x04CF},
        {"PIC16C62A", "_CP_50 & _BODEN_OFF & _PWRTE_ON & _WDT_OFF & _XT_OSC", 0x2AA1,
         {1024, 1018, 1016, 1017, 1021}, 0x2AA1},
        {"PIC16C554", "_CP_ON & _PWRTE_ON & _WDT_OFF & _XT_OSC", 0x00C1, {1026, 1016, 1017, 1021}, 0x00C1},
        {"PIC16C773", "_CP_50 & _VBOR_27 & _BODEN_ON & _PWRTE_ON & _WDT_ON & _HS_OSC", 0x2AE6,
         {1024, 1028, 1020}, 0x2AE6},
        {"PIC16F877",
         "_CP_OFF & _DEBUG_OFF & _WRT_ENABLE_ON & _CPD_OFF & _LVP_OFF & _BODEN_ON & _PWRTE_ON & _WDT_OFF & "
         "_HS_OSC",
         0x3F72, {1029, 1017, 1020}, 0x3F72},
        {"PIC16F877",
         "_CP_HALF & _DEBUG_ON & _WRT_ENABLE_OFF & _CPD_ON & _LVP_ON & _BODEN_OFF & _PWRTE_OFF & _WDT_ON & "
         "_RC_OSC",
         0x149F, {1025, 1030, 1027, 1028, 1018}, 0x149F},
        // p16f648a.inc leaves the unimplemented bits 12-9 at 1; the editor writes them 0.
        {"PIC16F648A",
         "_CP_ON & _CPD_OFF & _LVP_OFF & _BOREN_OFF & _MCLRE_OFF & _PWRTE_OFF & _WDT_ON & _FOSC_ECIO", 0x1F0F,
         {1040, 1029, 1042, 1041, 1075}, 0x010F},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << c.constants << " = " << Hex(c.header));
        {
            Session session(c.device, BlankWord(GetChipWordBits(c.device)));
            ASSERT_TRUE(session.Opened());
            session.ClickAll(c.clicks);
            EXPECT_EQ(session.Editor().PressOk(), c.expected);
        }
        {
            Session session(c.device, c.header);
            EXPECT_EQ(session.Editor().PressOk(), c.expected);
        }
    }
}

}  // namespace
}  // namespace korvane
