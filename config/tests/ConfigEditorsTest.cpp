/*
 * Drives the configuration editors through Session and checks the result. It covers the controls
 * each editor shows with their run-time captions and groups, and the checked, disabled and hidden
 * controls that a given word produces at opening. It also covers the word OK composes after a list
 * of clicks, and how clicks act on radio groups, check boxes, the brown-out interlock and controls
 * that cannot be clicked. Expected control sets come from small helpers that merge shared layouts,
 * after which single entries are overwritten, so a device's variant differs from its family only
 * where a caption changes. Each OK case must agree across ComposeWord, PressOk and the stored
 * word.
 */
#include "config/ConfigEditor.h"
#include "config/tests/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace korvane {
namespace {

using testing::CheckedIds;
using testing::DisabledIds;
using testing::HiddenIds;
using testing::Hex;
using testing::Session;

// ---- The controls of each editor ----------------------------------------------------------

struct Shown {
    ControlKind kind;
    std::string caption;
    std::string group;
    // The defaulted comparison checks kind, caption and group in turn, so any difference in
    // caption text fails a map comparison, a trailing space included; the id is the map key and
    // the check state is tested elsewhere.
    bool operator==(const Shown&) const = default;
};

// Lets gtest print a mismatched control readably; any kind other than CheckBox prints as radio.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << (s.kind == ControlKind::CheckBox ? "box" : "radio") << " \"" << s.caption << "\" in \""
               << s.group << "\"";
}

using ControlMap = std::map<int, Shown>;

// A check box is always expected with an empty group, and a radio button with the caption of its
// group box.
Shown Box(const char* caption) { return {ControlKind::CheckBox, caption, ""}; }
Shown Radio(const char* caption, const char* group) { return {ControlKind::RadioButton, caption, group}; }

// Builds the id-to-control map of an editor. A duplicate id fails the test, and the first entry is
// kept, because emplace never overwrites.
ControlMap ControlsOf(const ConfigEditor& editor) {
    ControlMap map;
    for (const ControlState& c : editor.Controls()) {
        EXPECT_TRUE(map.emplace(c.id, Shown{c.kind, c.caption, c.group}).second) << "duplicate id " << c.id;
    }
    return map;
}

// The four-button oscillator group used by several editors, under a group caption the caller
// chooses; ids 1019 to 1022 carry the RC, HS, XT and LP captions.
ControlMap StandardOscillator(const char* group) {
    return {{1019, Radio("RC oscillator", group)},
            {1020, Radio("HS oscillator", group)},
            {1021, Radio("XT oscillator", group)},
            {1022, Radio("LP oscillator", group)}};
}

// Adds b to a, but insert skips keys a already holds, so a's entries win on a clash. To replace an
// entry, the tests assign through operator[] after merging, as with c671Invalid, c554 and c923.
ControlMap Merge(ControlMap a, const ControlMap& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Eight oscillator choices, one per code of a three-bit field; here 1019 is captioned "Invalid",
// and the opening tests expect it disabled.
ControlMap EightButtonOscillator() {
    return {{1022, Radio("LP oscillator", "Oscillator")},
            {1021, Radio("XT oscillator", "Oscillator")},
            {1020, Radio("HS oscillator", "Oscillator")},
            {1019, Radio("Invalid", "Oscillator")},
            {1035, Radio("Internal RC oscillator / RB4 function", "Oscillator")},
            {1036, Radio("Internal RC oscillator / CLKOUT function", "Oscillator")},
            {1034, Radio("External RC Oscillator / RB4 function ", "Oscillator")},
            {1033, Radio("External RC oscillator / CLKOUT function", "Oscillator")}};
}

// Layout shared by the PIC16C62 family: the standard oscillator group, a four-button protection
// group whose three protected captions vary by device, and the power-up and watchdog boxes.
ControlMap Pic16C62Family(const char* c1024, const char* c1025, const char* c1026) {
    return Merge(StandardOscillator("Oscillator"),
                 {{1023, Radio("Code Protection Off", "Protection")},
                  {1024, Radio(c1024, "Protection")},
                  {1025, Radio(c1025, "Protection")},
                  {1026, Radio(c1026, "Protection")},
                  {1016, Box("Power-up Timer Enable")},
                  {1017, Box("Watchdog Timer Enable")}});
}

// The PIC16C62 layout plus the brown-out box 1018, which the interlock ties to the power-up box
// 1016.
ControlMap Pic16C67Family(const char* c1024, const char* c1025, const char* c1026) {
    return Merge(Pic16C62Family(c1024, c1025, c1026), {{1018, Box("Brown-out Reset Enable")}});
}

// Layout of the PIC16F627 editor. Only the captions of 1038 to 1040 vary; for PIC16F627 the 1038
// caption repeats the off caption of 1037.
ControlMap Pic16F627Controls(const char* c1038, const char* c1039, const char* c1040) {
    return {{1022, Radio("LP oscillator", "Oscillator")},
            {1021, Radio("XT oscillator", "Oscillator")},
            {1020, Radio("HS oscillator", "Oscillator")},
            {1019, Radio("EC oscillator", "Oscillator")},
            {1035, Radio("Internal RC oscillator / I/O function", "Oscillator")},
            {1036, Radio("Internal RC oscillator / CLKOUT function", "Oscillator")},
            {1034, Radio("External RC Oscillator / I/O function ", "Oscillator")},
            {1033, Radio("External RC oscillator / CLKOUT function", "Oscillator")},
            {1017, Box("Watchdog Timer Enable")},
            {1018, Box("Power UpTimer Enable")},
            {1041, Box("MCLR Enable")},
            {1042, Box("Brown Out Enable")},
            {1029, Box("LVP Enable")},
            {1028, Box("Data Protection Enable")},
            {1037, Radio("Code protection off", "Code Protection")},
            {1038, Radio(c1038, "Code Protection")},
            {1039, Radio(c1039, "Code Protection")},
            {1040, Radio(c1040, "Code Protection")}};
}

// Layout of the PIC16F81X editor. Only 1038's caption differs between PIC16F818 and PIC16F819; on
// PIC16F818 it reads "Invalid Selection", and that choice is written as code 0.
ControlMap Pic16F81XControls(const char* c1038) {
    return {{1022, Radio("LP oscillator", "Oscillator")},
            {1021, Radio("XT oscillator", "Oscillator")},
            {1020, Radio("HS oscillator", "Oscillator")},
            {1019, Radio("EXTCLK / RA6 function", "Oscillator")},
            {1035, Radio("Internal RC oscillator / RA7 and RA6 functions", "Oscillator")},
            {1036, Radio("Internal RC oscillator / RA7 function", "Oscillator")},
            {1034, Radio("External RC Oscillator / RA6 function ", "Oscillator")},
            {1033, Radio("External RC oscillator / CLKOUT function", "Oscillator")},
            {1017, Box("Watchdog Timer Enable")},
            {1018, Box("Power UpTimer Enable")},
            {1041, Box("MCLR Enable")},
            {1042, Box("BOR Enable")},
            {1029, Box("LVP Enable")},
            {1028, Box("DATA EE Protection Enable")},
            {1037, Radio("Code protection off", "Program Protection")},
            {1038, Radio(c1038, "Program Protection")},
            {1039, Radio("000h-3FFh write protected", "Program Protection")},
            {1040, Radio("000h-5FFh write protected", "Program Protection")},
            {1030, Box("Debug Enable")},
            {1044, Box("CCP1 function on RB2")},
            {1045, Box("All memory locations code protected")}};
}

// PIC16F877-family layout; the group caption is matched with its double space exactly as written.
ControlMap Pic16F877Controls(const char* c1024, const char* c1025, const char* c1026) {
    const char* group = "Flash Program Memory  Code Protection";
    return Merge(StandardOscillator("Oscillator"),
                 {{1023, Radio("Code Protection Off", group)},
                  {1024, Radio(c1024, group)},
                  {1025, Radio(c1025, group)},
                  {1026, Radio(c1026, group)},
                  {1016, Box("Power-up Timer Enable")},
                  {1017, Box("Watchdog Timer Enable")},
                  {1018, Box("Brown-out Reset Enable")},
                  {1029, Box("Low voltage programming Enable")},
                  {1028, Box("DATA EE Memory Code Protection Enable")},
                  {1027, Box("Flash Program  Memory Write Enable")},
                  {1030, Box("In-Circuit Debugger Mode Enable")}});
}

// Opens each device with the word 0x3FFF and compares the whole control map, so an extra, missing
// or recaptioned control fails. The id stays empty, meaning the device's own id, except in the
// PIC16C62A case that forces id 21.
TEST(ConfigControls, EachIdShowsItsControlsWithRunTimeCaptions) {
    struct Case { const char* device; std::optional<std::uint8_t> id; ControlMap controls; };
    const ControlMap f84 = Merge(StandardOscillator("Oscillator Selection"),
                                 {{1014, Box("Program Memory Code Protection")},
                                  {1016, Box("Power-up Timer Enable")},
                                  {1017, Box("Watchdog Timer Enable")}});
    const ControlMap c671 = Merge(EightButtonOscillator(),
                                  {{1017, Box("Watchdog Timer Enable")},
                                   {1018, Box("Power UpTimer Enable")},
                                   {1041, Box("MCLR Enable")},
                                   {1037, Radio("Code protection off", "Code Protection")},
                                   {1038, Radio("Cells 400h-7FEh", "Code Protection")},
                                   {1039, Radio("Cells 200h-7FEh", "Code Protection")},
                                   {1040, Radio("All memory is code protected", "Code Protection")}});
    // PIC12C671 shows 1038 as "Invalid Selection" where PIC12C672 shows an address range. The copy
    // is changed in place because Merge would not override an existing key.
    ControlMap c671Invalid = c671;
    c671Invalid[1038] = Radio("Invalid Selection", "Code Protection");
    ControlMap c554 = Pic16C62Family("0400h-07FFh code protected", "0200h-07FFh code protected",
                                     "0000h-07FFh code protected");
    // PIC16C554 and PIC16C923 keep the family's box 1018 but show it captioned "Reserved"; the
    // opening cases expect it disabled, and on PIC16C923 also hidden.
    c554[1018] = Box("Reserved");
    ControlMap c923 = Pic16C62Family("Upper half is code protected", "Upper 3/4th is code protected",
                                     "All memory is code protected");
    c923[1018] = Box("Reserved");

    const std::vector<Case> cases = {
        {"PIC16F84", {}, f84},
        {"PIC16C61", {}, f84},
        {"PIC16C71", {}, f84},
        {"PIC16CR84", {}, Merge(f84, {{1015, Box("Data Memory Code Protection")}})},
        {"PIC16C710", {}, Merge(f84, {{1015, Box("Brown Out Reset Enable")}})},
        {"PIC16C54", {}, Merge(StandardOscillator("Oscillator Selection"),
                               {{1014, Box("Program Memory Code Protection")},
                                {1017, Box("Watchdog Timer Enable")}})},
        {"PIC12C508", {}, {{1019, Radio("ExtRC oscillator", "Oscillator Selection")},
                           {1020, Radio("IntRC oscillator", "Oscillator Selection")},
                           {1021, Radio("XT oscillator", "Oscillator Selection")},
                           {1022, Radio("LP oscillator", "Oscillator Selection")},
                           {1014, Box("Program Memory Code Protection")},
                           {1016, Box("MCLR Enable")},
                           {1017, Box("Watchdog Timer Enable")}}},
        {"PIC16C505", {}, Merge(EightButtonOscillator(),
                                {{1014, Box("Program Memory Code Protection")},
                                 {1016, Box("MCLR Enable")},
                                 {1017, Box("Watchdog Timer Enable")}})},
        {"PIC12C671", {}, c671Invalid},
        {"PIC12C672", {}, c671},
        {"PIC16F627", {}, Pic16F627Controls("Code protection off", "Cells 0200h-03FFh", "Cells 0000h-03FFh")},
        {"PIC16F628", {}, Pic16F627Controls("Cells 0400h-07FFh", "Cells 0200h-07FFh", "Cells 0000h-07FFh")},
        {"PIC16F818", {}, Pic16F81XControls("Invalid Selection")},
        {"PIC16F819", {}, Pic16F81XControls("000h-1FFh write protected")},
        {"PIC14000", {}, {{1014, Box("Program Space Code Protection")},
                          {1016, Box("Power-up Timer Enable")},
                          {1017, Box("Watchdog Timer Enable")},
                          {1018, Box("Calibration Space Protection")},
                          {1015, Box("Internal Oscillator")}}},
        {"PIC16C62", {}, Pic16C62Family("Upper half is code protected", "Upper 3/4th is code protected",
                                        "All memory is code protected")},
        {"PIC16C62A", {}, Pic16C67Family("Upper half is code protected", "Upper 3/4th is code protected",
                                         "All memory is code protected")},
        {"PIC16C620", {}, Pic16C67Family("Unused", "Unused", "All memory protected")},
        {"PIC16C621", {}, Pic16C67Family("Code Protection On", "0200h-03FFh code protected",
                                         "0000h-03FFh code protected")},
        {"PIC16C622", {}, Pic16C67Family("0400h-07FFh code protected", "0200h-07FFh code protected",
                                         "0000h-07FFh code protected")},
        {"PIC16C554", {}, c554},
        {"PIC16C923", {}, c923},
        {"PIC16C62A", 21, Merge(Pic16C67Family("Upper half is code protected", "Upper 3/4th is code protected",
                                               "All memory is code protected"),
                                {{1027, Box("Memory Parity Error Enable")}})},
        {"PIC16C773", {}, Merge(Pic16C67Family("0800h-0FFFh code protected", "0400h-0FFFh code protected",
                                               "0000h-0FFFh code protected"),
                                {{1030, Radio("VBOR set to 4.5V", "Brown-out Reset Voltage")},
                                 {1029, Radio("VBOR set to 4.2V", "Brown-out Reset Voltage")},
                                 {1028, Radio("VBOR se to 2.7V", "Brown-out Reset Voltage")},
                                 {1027, Radio("VBOR set to 2.5V", "Brown-out Reset Voltage")}})},
        {"PIC16F877", {}, Pic16F877Controls("1F00h - 1FFFh code protected", "1000h - 1FFFh code protected",
                                            "0000h - 1FFFh code protected")},
        {"PIC16F873", {}, Pic16F877Controls("0F00h - 0FFFh code protected", "0800h - 0FFFh code protected",
                                            "0000h - 0FFFh code protected")},
        {"PIC16F648A", {}, {{1022, Radio("LP oscillator", "Oscillator")},
                            {1021, Radio("XT oscillator", "Oscillator")},
                            {1020, Radio("HS oscillator", "Oscillator")},
                            {1075, Radio("EC oscillator", "Oscillator")},
                            {1073, Radio("Internal INTOSCoscillator /I/O function", "Oscillator")},
                            {1072, Radio("Internal INTOSC oscillator /CLKOUT function", "Oscillator")},
                            {1074, Radio("External RC Oscillator /I/O function ", "Oscillator")},
                            {1033, Radio("External RC oscillator /CLKOUT function", "Oscillator")},
                            {1037, Radio("Code protection off", "Code Protection")},
                            {1040, Radio("Cells 0000h-0FFFh", "Code Protection")},
                            {1028, Box("Data Protection Enable")},
                            {1029, Box("LVP Enable")},
                            {1042, Box("Brown Out Enable")},
                            {1041, Box("MCLR Enable")},
                            {1018, Box("Power UpTimer Enable")},
                            {1017, Box("Watchdog Timer Enable")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // With an empty optional id, the device's own specFeaturesId decides the editor.
        Session session(c.device, 0x3FFF, c.id);
        ASSERT_TRUE(session.Opened());
        EXPECT_EQ(ControlsOf(session.Editor()), c.controls);
    }
}

// ---- The word at opening and the state it shows --------------------------------------------

struct OpeningCase {
    const char* device;
    std::uint16_t word;
    std::set<int> checked;
    std::set<int> disabled;
    // hidden defaults to no controls and id to the device's own, so most cases give only four
    // values.
    std::set<int> hidden = {};
    std::optional<std::uint8_t> id = {};
};

TEST(ConfigOpening, WordSetsChecksRadioButtonsAndInterlock) {
    // Worked example: PIC16CR84 with 0x0089 has 0x0089 & 0x3F70 = 0, so protection box 1014 shows
    // checked, and bits 1:0 = 01 select 1021. With 0x0010 one protection bit is 1, so 1014 shows
    // unchecked.
    const std::vector<OpeningCase> cases = {
        // CSpecFeaturesDlg: protection box needs all of 0x3F70 clear.
        {"PIC16CR84", 0x3FFF, {1019, 1017}, {}},
        {"PIC16CR84", 0x0000, {1022, 1014, 1015, 1016}, {}},
        {"PIC16CR84", 0x0089, {1021, 1014}, {}},
        {"PIC16CR84", 0x0010, {1022, 1015, 1016}, {}},  // one protection bit set: shown as off
        // CSpecFeaturesPIC16F84, id 1 (mask 0x3FF0) and id 5 (bit 4).
        {"PIC16F84", 0xFFFF, {1019, 1017}, {}},
        {"PIC16F84", 0x000F, {1019, 1014, 1017}, {}},
        {"PIC16F84", 0x3FF5, {1021, 1016, 1017}, {}},
        {"PIC16F84", 0x2A4F, {1019, 1017}, {}},
        {"PIC16C61", 0x2A4F, {1019, 1014, 1017}, {}},
        // CSpecFeaturesPIC16C71: timer checked when bit 3 is 1.
        {"PIC16C71", 0x3FFF, {1019, 1016, 1017}, {}},
        {"PIC16C71", 0x3FE7, {1019, 1014, 1017}, {}},
        // CSpecFeaturesPIC16C710: brown-out on shows the timer disabled and checked.
        {"PIC16C710", 0x3FFF, {1019, 1015, 1016, 1017}, {1016}},
        {"PIC16C710", 0x3FBF, {1019, 1017}, {}},
        {"PIC16C710", 0x004F, {1019, 1014, 1015, 1016, 1017}, {1016}},
        // CSpecFeaturesPIC16C54, id 3 (bit 3) and id 4 (bits 11-3).
        {"PIC16C54", 0x0FFF, {1019, 1017}, {}},
        {"PIC16C54", 0x0FF7, {1019, 1014, 1017}, {}},
        {"PIC16C54B", 0x0FF7, {1019, 1017}, {}},
        {"PIC16C54B", 0x0007, {1019, 1014, 1017}, {}},
        // CSpecFeaturesPIC12C508.
        {"PIC12C508", 0x0FFF, {1019, 1016, 1017}, {}},
        {"PIC12C508", 0x0A06, {1020, 1014, 1017}, {}},
        // CSpecFeaturesPIC16C505: code 3 shows the disabled "Invalid" button.
        {"PIC16C505", 0x0FFF, {1033, 1016, 1017}, {1019}},
        {"PIC16C505", 0x0FFB, {1019, 1016, 1017}, {1019}},
        {"PIC16C505", 0x002F, {1033, 1014, 1016, 1017}, {1019}},
        {"PIC16C505", 0x0FD4, {1035}, {1019}},
        // CSpecFeaturesPIC12C671: protection read from bits 13:12 only.
        {"PIC12C671", 0x3FFF, {1033, 1017, 1041, 1037}, {1019, 1038}},
        {"PIC12C671", 0x2FFF, {1033, 1017, 1041, 1038}, {1019, 1038}},
        {"PIC12C671", 0x0000, {1022, 1018, 1040}, {1019, 1038}},
        {"PIC12C671", 0x30FF, {1033, 1017, 1041, 1037}, {1019, 1038}},
        {"PIC12C672", 0x2FFF, {1033, 1017, 1041, 1038}, {1019}},
        // CSpecFeaturesPIC16F627: brown-out on disables the timer but keeps its mark from bit 3.
        {"PIC16F628", 0x3FFF, {1033, 1017, 1041, 1042, 1029, 1037}, {1018}},
        {"PIC16F628", 0x3FF7, {1033, 1017, 1018, 1041, 1042, 1029, 1037}, {1018}},
        {"PIC16F628", 0x3FBF, {1033, 1017, 1041, 1029, 1037}, {}},
        {"PIC16F628", 0x0000, {1022, 1018, 1028, 1040}, {}},
        {"PIC16F628", 0x3FEF, {1019, 1017, 1041, 1042, 1029, 1037}, {1018}},
        {"PIC16F628", 0x3FFC, {1035, 1017, 1041, 1042, 1029, 1037}, {1018}},
        {"PIC16F627", 0x2BFF, {1033, 1017, 1041, 1042, 1029, 1038}, {1018}},
        // CSpecFeaturesPIC16F81X: no interlock.
        {"PIC16F819", 0x3FFF, {1033, 1017, 1041, 1042, 1029, 1037, 1044}, {}},
        {"PIC16F818", 0x3FFF, {1033, 1017, 1041, 1042, 1029, 1037, 1044}, {1038}},
        {"PIC16F818", 0x3DFF, {1033, 1017, 1041, 1042, 1029, 1038, 1044}, {1038}},
        {"PIC16F819", 0x0000, {1022, 1018, 1028, 1040, 1030, 1045}, {}},
        // CSpecFeaturesPIC14000: no oscillator group.
        {"PIC14000", 0x3FFF, {1017, 1018, 1015}, {}},
        {"PIC14000", 0x0000, {1014, 1016}, {}},
        {"PIC14000", 0x0010, {1016}, {}},
        // CSpecFeaturesPIC16C62.
        {"PIC16C62", 0x3FFF, {1019, 1023, 1017}, {}},
        {"PIC16C62", 0x3FEF, {1019, 1024, 1017}, {}},
        {"PIC16C62", 0x0F0B, {1019, 1026}, {}},
        // CSpecFeaturesPIC16C67 and its caption variants.
        {"PIC16C62A", 0x3FFF, {1019, 1023, 1016, 1017, 1018}, {1016}},
        {"PIC16C62A", 0x3FBF, {1019, 1023, 1017}, {}},
        {"PIC16C62A", 0x002F, {1019, 1024, 1017}, {}},
        {"PIC16C620", 0x3FEF, {1019, 1024, 1016, 1017, 1018}, {1016, 1024, 1025}},
        {"PIC16C621", 0x3FEF, {1019, 1024, 1016, 1017, 1018}, {1016}},
        // CSpecFeaturesPIC16C554: reserved box, timer never tied to it.
        {"PIC16C554", 0x3FFF, {1019, 1023, 1017, 1018}, {1018}},
        {"PIC16C923", 0x3FFF, {1019, 1023, 1017, 1018}, {1018}, {1018}},
        {"PIC16C923", 0x3FBF, {1019, 1023, 1017}, {1018}, {1018}},
        // CSpecFeaturesPIC16C715 (no device carries id 21).
        {"PIC16C62A", 0x3FFF, {1019, 1023, 1016, 1017, 1018, 1027}, {1016}, {}, 21},
        {"PIC16C62A", 0x3F3F, {1019, 1023, 1017}, {}, {}, 21},
        // CSpecFeaturesPIC16C773.
        {"PIC16C773", 0x3FFF, {1019, 1023, 1016, 1017, 1018, 1027}, {1016}},
        {"PIC16C773", 0x33BF, {1019, 1023, 1017, 1030}, {}},
        {"PIC16C773", 0x3BEF, {1019, 1024, 1016, 1017, 1018, 1028}, {1016}},
        // CSpecFeaturesPIC16F877.
        {"PIC16F877", 0x3FFF, {1019, 1023, 1016, 1017, 1018, 1029, 1027}, {1016}},
        {"PIC16F877", 0x37FF, {1019, 1023, 1016, 1017, 1018, 1029, 1027, 1030}, {1016}},
        {"PIC16F877", 0x0FCF, {1019, 1026, 1016, 1017, 1018, 1029, 1027}, {1016}},
        {"PIC16F877", 0x3FBF, {1019, 1023, 1017, 1029, 1027}, {}},
        // CSpecFeaturesPIC16F648A.
        {"PIC16F648A", 0x3FFF, {1033, 1037, 1029, 1042, 1041, 1017}, {1018}},
        {"PIC16F648A", 0x3FF7, {1033, 1037, 1029, 1042, 1041, 1018, 1017}, {1018}},
        {"PIC16F648A", 0x0000, {1022, 1040, 1028, 1018}, {}},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << Hex(c.word));
        Session session(c.device, c.word, c.id);
        ASSERT_TRUE(session.Opened());
        // WordRead must return the word exactly as placed, even 0xFFFF with bits above the part's
        // width.
        EXPECT_EQ(session.Editor().WordRead(), c.word);
        // Whole sets are compared, so a control checked, disabled or hidden that should not be
        // fails just as one missing does.
        EXPECT_EQ(CheckedIds(session.Editor()), c.checked);
        EXPECT_EQ(DisabledIds(session.Editor()), c.disabled);
        EXPECT_EQ(HiddenIds(session.Editor()), c.hidden);
    }
}

// Every code of each oscillator field selects exactly one button.
TEST(ConfigOpening, OscillatorCodesSelectTheirButtons) {
    struct Case { const char* device; std::uint16_t word; int button; };
    // Worked example: for PIC16F628, 0x3FEC has bit 4 = 0 and bits 1:0 = 00, so the code is 0 and
    // LP (1022) is selected. 0x3FFC sets bit 4, giving code 4 (binary 100) and 1035. The set bits
    // 3:2 in both words show they are ignored.
    const std::vector<Case> cases = {
        {"PIC16F84", 0x3FFC, 1022}, {"PIC16F84", 0x3FFD, 1021}, {"PIC16F84", 0x3FFE, 1020},
        {"PIC16F84", 0x3FFF, 1019},
        // Three bits in 2:0.
        {"PIC12C671", 0x3FF8, 1022}, {"PIC12C671", 0x3FF9, 1021}, {"PIC12C671", 0x3FFA, 1020},
        {"PIC12C671", 0x3FFB, 1019}, {"PIC12C671", 0x3FFC, 1035}, {"PIC12C671", 0x3FFD, 1036},
        {"PIC12C671", 0x3FFE, 1034}, {"PIC12C671", 0x3FFF, 1033},
        // Bit 4 above bits 1:0; bits 3:2 play no part.
        {"PIC16F628", 0x3FEC, 1022}, {"PIC16F628", 0x3FE1, 1021}, {"PIC16F628", 0x3FEE, 1020},
        {"PIC16F628", 0x3FE3, 1019}, {"PIC16F628", 0x3FFC, 1035}, {"PIC16F628", 0x3FF1, 1036},
        {"PIC16F628", 0x3FFE, 1034}, {"PIC16F628", 0x3FF3, 1033},
        {"PIC16F819", 0x3FEF, 1019}, {"PIC16F819", 0x3FFD, 1036}, {"PIC16F819", 0x3FFE, 1034},
        // The word AND 0x13.
        {"PIC16F648A", 0x3FEC, 1022}, {"PIC16F648A", 0x3FED, 1021}, {"PIC16F648A", 0x3FEE, 1020},
        {"PIC16F648A", 0x3FEF, 1075}, {"PIC16F648A", 0x3FFC, 1073}, {"PIC16F648A", 0x3FFD, 1072},
        {"PIC16F648A", 0x3FFE, 1074}, {"PIC16F648A", 0x3FFF, 1033},
    };
    // Only oscillator ids are kept, so the state of the other boxes does not matter here; the set
    // joins the ids used by every editor's oscillator group.
    const std::set<int> oscillatorIds = {1019, 1020, 1021, 1022, 1033, 1034, 1035, 1036,
                                         1072, 1073, 1074, 1075};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << Hex(c.word));
        Session session(c.device, c.word);
        std::set<int> checkedOscillators;
        for (int id : CheckedIds(session.Editor()))
            if (oscillatorIds.count(id) != 0) checkedOscillators.insert(id);
        // Comparing with a one-element set rules out both no button and two buttons checked.
        EXPECT_EQ(checkedOscillators, (std::set<int>{c.button}));
    }
}

// ---- Clicks and the word OK builds ---------------------------------------------------------

struct OkCase {
    const char* device;
    std::uint16_t word;
    std::vector<int> clicks;
    std::uint16_t expected;
    std::optional<std::uint8_t> id = {};
};

// Worked example: PIC16C61 keeps 0x3FE0, so 0x2A4F keeps 0x2A40. Box 1014 was checked because bit
// 4 is 0, and the click unchecks it, which writes bit 4 as 1: 0x2A5F. Another example: for
// PIC12C671, clicking 1039 puts code 1 into 13:12, 11:10, 9:8 and 6:5, giving 0x1520, and the
// other controls add 0x009F, making 0x15BF.
TEST(ConfigOk, BuildsTheWordFromKeepMaskAndControls) {
    const std::vector<OkCase> cases = {
        // Uncovered bits come out 0; partly set protection is rewritten as fully off.
        {"PIC16F84", 0xFFFF, {}, 0x3FFF},
        {"PIC16F84", 0x3FFF, {1014, 1016, 1021}, 0x0005},
        {"PIC16F84", 0x2A4F, {}, 0x3FFF},
        // PIC16C61: bits 13-5 survive.
        {"PIC16C61", 0x2A4F, {}, 0x2A4F},
        {"PIC16C61", 0x2A4F, {1014}, 0x2A5F},
        {"PIC16C61", 0xFFFF, {}, 0x3FFF},
        {"PIC16CR84", 0x3FFF, {}, 0x3FFF},
        {"PIC16CR84", 0x0089, {}, 0x0089},
        {"PIC16CR84", 0x0010, {}, 0x3F70},
        {"PIC16CR84", 0xFFFF, {1014, 1015}, 0x000F},
        {"PIC16C71", 0x3FFF, {}, 0x3FFF},
        {"PIC16C71", 0x3FFF, {1016}, 0x3FF7},
        {"PIC16C71", 0x3FE7, {}, 0x3FE7},
        // Brown-out on: the checked timer box clears bit 3.
        {"PIC16C710", 0x3FFF, {}, 0x3FF7},
        {"PIC16C710", 0x3FBF, {}, 0x3FBF},
        {"PIC16C710", 0x3FBF, {1015}, 0x3FF7},
        {"PIC16C710", 0x3FB7, {1015, 1015}, 0x3FBF},  // on then off clears the timer
        // 12-bit parts.
        {"PIC16C54", 0x0FFF, {}, 0x000F},
        {"PIC16C54B", 0x0FFF, {}, 0x0FFF},
        {"PIC16C54", 0x0FF7, {}, 0x0007},
        {"PIC16C54", 0x0FFF, {1014, 1017, 1022}, 0x0000},
        {"PIC12C508", 0x0FFF, {}, 0x0FFF},
        {"PIC12C508", 0x0A06, {}, 0x0A06},
        {"PIC12C508", 0x0A06, {1014}, 0x0A0E},
        {"PIC12C508", 0x0A06, {1016}, 0x0A16},
        {"PIC12C508", 0xFFFF, {}, 0x0FFF},
        {"PIC16C505", 0x0FFF, {}, 0x0FFF},
        {"PIC16C505", 0x0FFB, {}, 0x0FF8},  // "Invalid" writes oscillator code 0
        {"PIC16C505", 0x002F, {}, 0x002F},
        {"PIC16C505", 0x0FFF, {1035}, 0x0FFC},
        {"PIC16C505", 0x0FFF, {1014}, 0x002F},
        // PIC12C671/672: the code goes to 13:12, 11:10, 9:8 and 6:5.
        {"PIC12C671", 0x3FFF, {}, 0x3FFF},
        {"PIC12C671", 0x2FFF, {}, 0x009F},  // "Invalid Selection" writes code 0
        {"PIC12C672", 0x2FFF, {}, 0x2ADF},
        {"PIC12C671", 0x2FFF, {1039}, 0x15BF},
        {"PIC12C671", 0x3FFB, {}, 0x3FF8},
        {"PIC12C671", 0x30FF, {}, 0x3FFF},
        // PIC16F627/628: bit 9 survives; oscillator code bit 2 goes to bit 4.
        {"PIC16F628", 0x3FFF, {}, 0x3FFF},
        {"PIC16F628", 0x3DFF, {}, 0x3DFF},
        {"PIC16F628", 0x0000, {}, 0x0000},
        {"PIC16F628", 0x3FEF, {}, 0x3FEF},  // EC is a real mode here: code 3 is written
        {"PIC16F628", 0x3FFF, {1036}, 0x3FFD},
        {"PIC16F628", 0x3FFF, {1042, 1042}, 0x3FF7},
        {"PIC16F628", 0x33FF, {}, 0x3FFF},
        {"PIC16F628", 0x3FFF, {1038}, 0x2BFF},
        {"PIC16F627", 0x2BFF, {}, 0x2BFF},
        // PIC16F818/819.
        {"PIC16F819", 0x3FFF, {}, 0x3FFF},
        {"PIC16F819", 0x3FFF, {1042}, 0x3FBF},
        {"PIC16F819", 0x3DFF, {}, 0x3DFF},
        {"PIC16F819", 0x0000, {}, 0x0000},
        {"PIC16F818", 0x3DFF, {}, 0x39FF},  // "Invalid Selection" writes code 0
        {"PIC16F818", 0x3FFF, {1019}, 0x3FEF},
        // PIC14000: bits 13-8, 6 and 1 survive.
        {"PIC14000", 0x3FFF, {}, 0x3FFF},
        {"PIC14000", 0x1502, {}, 0x1502},
        {"PIC14000", 0x1502, {1015}, 0x1503},
        {"PIC14000", 0x0010, {}, 0x0030},
        {"PIC14000", 0xFFFF, {}, 0x3FFF},
        // PIC16C62: bits 13-6 survive, protection in 5:4 only.
        {"PIC16C62", 0x3FFF, {}, 0x3FFF},
        {"PIC16C62", 0x3FEF, {}, 0x3FEF},
        {"PIC16C62", 0x0F0B, {}, 0x0F0B},
        {"PIC16C62", 0x0F0B, {1023}, 0x0F3B},
        // PIC16C67 family: bit 7 survives, protection in all four pairs.
        {"PIC16C62A", 0x3FFF, {}, 0x3FF7},
        {"PIC16C62A", 0x3FBF, {}, 0x3FBF},
        {"PIC16C62A", 0x002F, {}, 0x2A2F},
        {"PIC16C62A", 0x3FFF, {1018}, 0x3FBF},
        {"PIC16C620", 0x3FEF, {}, 0x2AE7},  // "Unused" is disabled, not rewritten: code 2 stays
        {"PIC16C554", 0x3FFF, {}, 0x3FFF},
        {"PIC16C554", 0x3FBF, {}, 0x3FBF},
        {"PIC16C923", 0x3FFF, {}, 0x3FFF},
        {"PIC16C62A", 0x3FFF, {}, 0x3FF7, 21},
        {"PIC16C62A", 0x3F7F, {}, 0x3F77, 21},  // keep mask 0: bit 7 only from its box
        // PIC16C773: bits 11:10 carry the brown-out voltage.
        {"PIC16C773", 0x3FFF, {}, 0x3FF7},
        {"PIC16C773", 0x33FF, {}, 0x33F7},
        {"PIC16C773", 0x3FFF, {1026, 1028}, 0x08C7},
        {"PIC16C773", 0x3FCF, {}, 0x0CC7},
        // PIC16F877: bit 10 survives, protection in 5:4 and 13:12.
        {"PIC16F877", 0x3FFF, {}, 0x3FF7},
        {"PIC16F877", 0x37FF, {}, 0x37F7},
        {"PIC16F877", 0x3BFF, {}, 0x3BF7},
        {"PIC16F877", 0x0FCF, {}, 0x0FC7},
        {"PIC16F873", 0x3FFF, {1025}, 0x1FD7},
        // PIC16F648A: built from 0.
        {"PIC16F648A", 0x3FFF, {}, 0x21FF},
        {"PIC16F648A", 0x0000, {}, 0x0000},
        {"PIC16F648A", 0x3FFF, {1040}, 0x01FF},
        {"PIC16F648A", 0x3FF7, {}, 0x21F7},
        {"PIC16F648A", 0x3FFF, {1073}, 0x21FC},
        {"PIC16F648A", 0x3FFF, {1075}, 0x21EF},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << Hex(c.word) << " with " << c.clicks.size()
                                          << " clicks");
        Session session(c.device, c.word, c.id);
        ASSERT_TRUE(session.Opened());
        // Clicks are applied in list order, so a repeated id such as {1015, 1015} turns a box on
        // and then off again.
        session.ClickAll(c.clicks);
        // ComposeWord shows the word before OK, PressOk returns what it stores, and StoredWord
        // reads it back from the image, so all three must give the same value.
        EXPECT_EQ(session.Editor().ComposeWord(), c.expected);
        EXPECT_EQ(session.Editor().PressOk(), c.expected);
        EXPECT_EQ(session.StoredWord(), c.expected);
    }
}

TEST(ConfigOk, Pic16F648AClearsBits12To9WhateverTheyWere) {
    // 0x1E00 and 0x3E13 set bits 12 to 9 themselves, and 0xFFFF also sets bits 15 and 14; every
    // case must still store them as 0.
    for (std::uint16_t word : {std::uint16_t{0x3FFF}, std::uint16_t{0x1E00}, std::uint16_t{0x3E13},
                               std::uint16_t{0xFFFF}}) {
        SCOPED_TRACE(Hex(word));
        Session session("PIC16F648A", word);
        const auto stored = session.Editor().PressOk();
        // Checked first so that the dereference below never touches an empty optional.
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*stored & 0xDE00, 0);  // bits 15, 14 and 12-9
    }
}

// ---- Clicks ------------------------------------------------------------------------------

TEST(ConfigClicks, RadioButtonClearsOnlyItsOwnGroup) {
    Session session("PIC16C773", 0x3FFF);
    ConfigEditor& editor = session.Editor();
    // 1028 belongs to the brown-out voltage group and 1025 to the protection group. Each click
    // must clear only its own group, and clicking an already checked button leaves it checked
    // instead of toggling it off.
    EXPECT_EQ(editor.Click(1028), ClickResult::Done);
    EXPECT_EQ(editor.Click(1025), ClickResult::Done);
    EXPECT_EQ(editor.Click(1025), ClickResult::Done);  // a checked button stays checked
    // 1019 and the three boxes still show what 0x3FFF gave at opening; only the two groups that
    // were clicked have moved.
    EXPECT_EQ(CheckedIds(editor), (std::set<int>{1019, 1025, 1016, 1017, 1018, 1028}));
}

TEST(ConfigClicks, CheckBoxToggles) {
    Session session("PIC16F84", 0x3FFF);
    ConfigEditor& editor = session.Editor();
    editor.Click(1017);
    EXPECT_FALSE(editor.Control(1017)->checked);
    editor.Click(1017);
    EXPECT_TRUE(editor.Control(1017)->checked);
}

TEST(ConfigClicks, BrownOutBoxDisablesAndChecksThePowerUpBox) {
    struct Case { const char* device; int brownOut; int powerUp; std::uint16_t offWord; };
    for (const Case& c : {Case{"PIC16C710", 1015, 1016, 0x3FBF}, Case{"PIC16C62A", 1018, 1016, 0x3FBF},
                          Case{"PIC16C773", 1018, 1016, 0x3FBF}, Case{"PIC16F877", 1018, 1016, 0x3FBF},
                          Case{"PIC16F628", 1042, 1018, 0x3FBF}, Case{"PIC16F648A", 1042, 1018, 0x3FBF}}) {
        SCOPED_TRACE(c.device);
        // Every device here opens with 0x3FBF, which reads brown-out as off and leaves the
        // power-up box enabled and unchecked before any click.
        Session session(c.device, c.offWord);
        ConfigEditor& editor = session.Editor();
        ASSERT_TRUE(editor.Control(c.powerUp)->enabled);
        ASSERT_FALSE(editor.Control(c.powerUp)->checked);

        EXPECT_EQ(editor.Click(c.brownOut), ClickResult::Done);
        EXPECT_FALSE(editor.Control(c.powerUp)->enabled);
        EXPECT_TRUE(editor.Control(c.powerUp)->checked);
        // A disabled box refuses the click and keeps the mark the interlock gave it.
        EXPECT_EQ(editor.Click(c.powerUp), ClickResult::NotClickable);
        EXPECT_TRUE(editor.Control(c.powerUp)->checked);

        EXPECT_EQ(editor.Click(c.brownOut), ClickResult::Done);
        EXPECT_TRUE(editor.Control(c.powerUp)->enabled);
        EXPECT_FALSE(editor.Control(c.powerUp)->checked);
        // The power-up box is checked by hand here, but turning brown-out on and then off must
        // still leave it cleared.
        editor.Click(c.powerUp);  // on: clicking brown-out off clears it again
        editor.Click(c.brownOut);
        editor.Click(c.brownOut);
        EXPECT_FALSE(editor.Control(c.powerUp)->checked);
    }
}

// PIC16F819 has the same brown-out and power-up ids as PIC16F628 but no interlock. Clicking
// brown-out off and on leaves 1018 enabled and unchecked, as 0x3FFF showed it at opening.
TEST(ConfigClicks, Pic16F81XHasNoInterlock) {
    Session session("PIC16F819", 0x3FFF);
    ConfigEditor& editor = session.Editor();
    EXPECT_TRUE(editor.Control(1018)->enabled);
    editor.Click(1042);
    EXPECT_TRUE(editor.Control(1018)->enabled);
    EXPECT_FALSE(editor.Control(1018)->checked);
    editor.Click(1042);
    EXPECT_TRUE(editor.Control(1018)->enabled);
    EXPECT_FALSE(editor.Control(1018)->checked);
}

// Disabled or hidden controls give NotClickable, and ids the editor lacks give NoSuchControl. For
// example, PIC16C54 has no power-up box and PIC14000 no oscillator group. In every case the
// checked set and the composed word must stay as they were.
TEST(ConfigClicks, DisabledHiddenAndMissingControlsRefuseClicks) {
    struct Case { const char* device; std::uint16_t word; int id; ClickResult result; };
    for (const Case& c : {Case{"PIC16C505", 0x0FFF, 1019, ClickResult::NotClickable},
                          Case{"PIC12C671", 0x3FFF, 1038, ClickResult::NotClickable},
                          Case{"PIC16F818", 0x3FFF, 1038, ClickResult::NotClickable},
                          Case{"PIC16C620", 0x3FFF, 1025, ClickResult::NotClickable},
                          Case{"PIC16C554", 0x3FFF, 1018, ClickResult::NotClickable},
                          Case{"PIC16C923", 0x3FFF, 1018, ClickResult::NotClickable},
                          Case{"PIC16C54", 0x0FFF, 1016, ClickResult::NoSuchControl},
                          Case{"PIC14000", 0x3FFF, 1019, ClickResult::NoSuchControl},
                          Case{"PIC16F84", 0x3FFF, 9999, ClickResult::NoSuchControl}}) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << c.id);
        Session session(c.device, c.word);
        const auto before = CheckedIds(session.Editor());
        const auto word = session.Editor().ComposeWord();
        EXPECT_EQ(session.Editor().Click(c.id), c.result);
        EXPECT_EQ(CheckedIds(session.Editor()), before);
        EXPECT_EQ(session.Editor().ComposeWord(), word);
    }
}

// A choice left by clicking elsewhere in its group is not written any more.
TEST(ConfigClicks, LeavingTheInvalidChoiceWritesTheNewCode) {
    // 0x0FFB reads oscillator code 3, the disabled "Invalid" button, which OK writes as code 0.
    // Clicking 1036 selects code 5 (binary 101) instead, so OK writes it: 0x0FFD.
    Session session("PIC16C505", 0x0FFB);
    ConfigEditor& editor = session.Editor();
    EXPECT_EQ(editor.Click(1036), ClickResult::Done);
    EXPECT_FALSE(editor.Control(1019)->checked);
    EXPECT_EQ(editor.ComposeWord(), 0x0FFD);
}

}  // namespace
}  // namespace korvane
