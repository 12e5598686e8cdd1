/*
 * Holds the static tables that drive the configuration editors: radio-button tables, per-class bit
 * maps, brown-out interlocks, editor classes, per-id dispatch rows and caption variants. kDispatch
 * points each specFeaturesId at one entry of kEditors and adds masks and variants for that id.
 * ConfigEditor reads these tables through FindConfigDispatch and never changes them. ExtractField
 * and DepositField pack and unpack a code over a field's scattered bits, and both the editor and
 * the field comments here rely on them.
 */
#include "config/ConfigTables.h"

#include <algorithm>

namespace korvane {
namespace {

// kClear means the box shows checked when its bits are 0, and OK then writes 0. kSet means the
// reverse.
constexpr auto kClear = CheckedWhen::BitsClear;
constexpr auto kSet = CheckedWhen::BitsSet;
// This gives a readable name to the enabled argument of a row or button that the user cannot
// change.
constexpr bool kDisabled = false;

// ---- Radio buttons ------------------------------------------------------------------------

// Oscillator mode in bits 1:0.
constexpr RadioButtonRow kStandardOscillator[] = {
    {1019, "RC oscillator", 3},
    {1020, "HS oscillator", 2},
    {1021, "XT oscillator", 1},
    {1022, "LP oscillator", 0},
};

// The ids match the standard oscillator table, so the same four buttons carry this part's
// captions.
constexpr RadioButtonRow kPic12C508Oscillator[] = {
    {1019, "ExtRC oscillator", 3},
    {1020, "IntRC oscillator", 2},
    {1021, "XT oscillator", 1},
    {1022, "LP oscillator", 0},
};

// Code 3 is a reserved mode: shown when read, never written.
constexpr RadioButtonRow kEightButtonOscillator[] = {
    {1022, "LP oscillator", 0},
    {1021, "XT oscillator", 1},
    {1020, "HS oscillator", 2},
    {1019, "Invalid", 3, kDisabled, false},
    {1035, "Internal RC oscillator / RB4 function", 4},
    {1036, "Internal RC oscillator / CLKOUT function", 5},
    {1034, "External RC Oscillator / RB4 function ", 6},
    {1033, "External RC oscillator / CLKOUT function", 7},
};

// The ids match the eight-button table, but here code 3 is a real mode and it is written. In these
// three 8-button tables, code 5 over field 0x0013 writes 0x0011.
constexpr RadioButtonRow kPic16F627Oscillator[] = {
    {1022, "LP oscillator", 0},
    {1021, "XT oscillator", 1},
    {1020, "HS oscillator", 2},
    {1019, "EC oscillator", 3},
    {1035, "Internal RC oscillator / I/O function", 4},
    {1036, "Internal RC oscillator / CLKOUT function", 5},
    {1034, "External RC Oscillator / I/O function ", 6},
    {1033, "External RC oscillator / CLKOUT function", 7},
};

// The captions name pin functions, but the codes and ids are the same as in the other eight-button
// tables.
constexpr RadioButtonRow kPic16F81XOscillator[] = {
    {1022, "LP oscillator", 0},
    {1021, "XT oscillator", 1},
    {1020, "HS oscillator", 2},
    {1019, "EXTCLK / RA6 function", 3},
    {1035, "Internal RC oscillator / RA7 and RA6 functions", 4},
    {1036, "Internal RC oscillator / RA7 function", 5},
    {1034, "External RC Oscillator / RA6 function ", 6},
    {1033, "External RC oscillator / CLKOUT function", 7},
};

// Codes over the field 0x13: code 4 is word pattern 0x10, code 7 is 0x13.
constexpr RadioButtonRow kPic16F648AOscillator[] = {
    {1022, "LP oscillator", 0},
    {1021, "XT oscillator", 1},
    {1020, "HS oscillator", 2},
    {1075, "EC oscillator", 3},
    {1073, "Internal INTOSCoscillator /I/O function", 4},
    {1072, "Internal INTOSC oscillator /CLKOUT function", 5},
    {1074, "External RC Oscillator /I/O function ", 6},
    {1033, "External RC oscillator /CLKOUT function", 7},
};

// Code 3 leaves every protection bit set, and lower codes protect more memory. These buttons are
// shared by several classes through kFourProtectionPairs.
constexpr RadioButtonRow kPic16C62Protection[] = {
    {1023, "Code Protection Off", 3},
    {1024, "Upper half is code protected", 2},
    {1025, "Upper 3/4th is code protected", 1},
    {1026, "All memory is code protected", 0},
};

// The ids match kPic16C62Protection, so variant tables keyed on 1024 to 1026 apply to either
// caption set.
constexpr RadioButtonRow kPic16C773Protection[] = {
    {1023, "Code Protection Off", 3},
    {1024, "0800h-0FFFh code protected", 2},
    {1025, "0400h-0FFFh code protected", 1},
    {1026, "0000h-0FFFh code protected", 0},
};

// This group has its own read and write field, 0x0C00, so code 3 writes 0x0C00.
constexpr RadioButtonRow kPic16C773BrownOutVoltage[] = {
    {1030, "VBOR set to 4.5V", 0},
    {1029, "VBOR set to 4.2V", 1},
    {1028, "VBOR se to 2.7V", 2},
    {1027, "VBOR set to 2.5V", 3},
};

// The ids match the other protection tables, and kPic16F873Captions renames them for smaller
// parts.
constexpr RadioButtonRow kPic16F877Protection[] = {
    {1023, "Code Protection Off", 3},
    {1024, "1F00h - 1FFFh code protected", 2},
    {1025, "1000h - 1FFFh code protected", 1},
    {1026, "0000h - 1FFFh code protected", 0},
};

// The ids 1037 to 1040 are distinct from the 1023 to 1026 set, so the 1024 to 1026 caption
// variants do not reach them.
constexpr RadioButtonRow kPic12C671Protection[] = {
    {1037, "Code protection off", 3},
    {1038, "Cells 400h-7FEh", 2},
    {1039, "Cells 200h-7FEh", 1},
    {1040, "All memory is code protected", 0},
};

// Codes 3 and 2 share a caption, yet they remain separate buttons with distinct codes and ids.
constexpr RadioButtonRow kPic16F627Protection[] = {
    {1037, "Code protection off", 3},
    {1038, "Code protection off", 2},
    {1039, "Cells 0200h-03FFh", 1},
    {1040, "Cells 0000h-03FFh", 0},
};

// Over the field 0x0600, code 2 writes 0x0400 and code 0 clears both bits.
constexpr RadioButtonRow kPic16F81XWriteProtection[] = {
    {1037, "Code protection off", 3},
    {1038, "000h-1FFh write protected", 2},
    {1039, "000h-3FFh write protected", 1},
    {1040, "000h-5FFh write protected", 0},
};

// With a one-bit field, only codes 1 and 0 exist.
constexpr RadioButtonRow kPic16F648AProtection[] = {
    {1037, "Code protection off", 1},
    {1040, "Cells 0000h-0FFFh", 0},
};

// ---- Bit maps -----------------------------------------------------------------------------

constexpr BitRow kDlgRows[] = {
    RadioGroup("Oscillator Selection", 0x0003, {0x0003}, kStandardOscillator),
    CheckBox(1014, "Program Memory Code Protection", kCodeProtectBits, kClear),  // 0x3F70
    CheckBox(1015, "Data Memory Code Protection", 0x0080, kClear),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// These are the same rows as kDlgRows without the data-memory box.
constexpr BitRow kPic16F84Rows[] = {
    RadioGroup("Oscillator Selection", 0x0003, {0x0003}, kStandardOscillator),
    CheckBox(1014, "Program Memory Code Protection", kCodeProtectBits, kClear),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// The power-up timer bit has the opposite sense on this part.
constexpr BitRow kPic16C71Rows[] = {
    RadioGroup("Oscillator Selection", 0x0003, {0x0003}, kStandardOscillator),
    CheckBox(1014, "Program Memory Code Protection", kCodeProtectBits, kClear),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kSet),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// The brown-out box 1015 is the one kShown1015 ties to the power-up box 1016.
constexpr BitRow kPic16C710Rows[] = {
    RadioGroup("Oscillator Selection", 0x0003, {0x0003}, kStandardOscillator),
    CheckBox(1014, "Program Memory Code Protection", kCodeProtectBits, kClear),
    CheckBox(1015, "Brown Out Reset Enable", 0x0040, kSet),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// Its dialog has no power-up timer box.
constexpr BitRow kPic16C54Rows[] = {
    RadioGroup("Oscillator Selection", 0x0003, {0x0003}, kStandardOscillator),
    CheckBox(1014, "Program Memory Code Protection", kCodeProtectBits, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// Id 1016 is an MCLR box here, so the same id can mean different boxes in different classes.
constexpr BitRow kPic12C508Rows[] = {
    RadioGroup("Oscillator Selection", 0x0003, {0x0003}, kPic12C508Oscillator),
    CheckBox(1014, "Program Memory Code Protection", kCodeProtectBits, kClear),  // bit 3
    CheckBox(1016, "MCLR Enable", 0x0010, kSet),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// With the three-bit oscillator field, all eight codes have a button.
constexpr BitRow kPic16C505Rows[] = {
    RadioGroup("Oscillator", 0x0007, {0x0007}, kEightButtonOscillator),
    CheckBox(1014, "Program Memory Code Protection", kCodeProtectBits, kClear),  // 0xFD0
    CheckBox(1016, "MCLR Enable", 0x0020, kSet),
    CheckBox(1017, "Watchdog Timer Enable", 0x0008, kSet),
};

// The protection code is read from bits 13:12 and repeated into every pair on OK.
constexpr BitRow kPic12C671Rows[] = {
    RadioGroup("Oscillator", 0x0007, {0x0007}, kEightButtonOscillator),
    CheckBox(1017, "Watchdog Timer Enable", 0x0008, kSet),
    CheckBox(1018, "Power UpTimer Enable", 0x0010, kClear),
    CheckBox(1041, "MCLR Enable", 0x0080, kSet),
    RadioGroup("Code Protection", 0x3000, {0x3000, 0x0C00, 0x0300, 0x0060}, kPic12C671Protection),
};

// The code-protection code is read from bits 13:12 and also written to 11:10. Code 1 writes
// 0x1400, and bit 9 comes from keepMask.
constexpr BitRow kPic16F627Rows[] = {
    RadioGroup("Oscillator", 0x0013, {0x0013}, kPic16F627Oscillator),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Power UpTimer Enable", 0x0008, kClear),
    CheckBox(1041, "MCLR Enable", 0x0020, kSet),
    CheckBox(1042, "Brown Out Enable", 0x0040, kSet),
    CheckBox(1029, "LVP Enable", 0x0080, kSet),
    CheckBox(1028, "Data Protection Enable", 0x0100, kClear),
    RadioGroup("Code Protection", 0x3000, {0x3000, 0x0C00}, kPic16F627Protection),
};

// Every bit from 13 to 0 has a row here, and keepMask is 0, so every bit on OK comes from a
// control.
constexpr BitRow kPic16F81XRows[] = {
    RadioGroup("Oscillator", 0x0013, {0x0013}, kPic16F81XOscillator),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Power UpTimer Enable", 0x0008, kClear),
    CheckBox(1041, "MCLR Enable", 0x0020, kSet),
    CheckBox(1042, "BOR Enable", 0x0040, kSet),
    CheckBox(1029, "LVP Enable", 0x0080, kSet),
    CheckBox(1028, "DATA EE Protection Enable", 0x0100, kClear),
    RadioGroup("Program Protection", 0x0600, {0x0600}, kPic16F81XWriteProtection),
    CheckBox(1030, "Debug Enable", 0x0800, kClear),
    CheckBox(1044, "CCP1 function on RB2", 0x1000, kSet),
    CheckBox(1045, "All memory locations code protected", 0x2000, kClear),
};

// There is no radio group, so the oscillator is the single BitsSet box on bit 0.
constexpr BitRow kPic14000Rows[] = {
    CheckBox(1014, "Program Space Code Protection", kCodeProtectBits, kClear),  // bits 5:4
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Calibration Space Protection", 0x0080, kSet),
    CheckBox(1015, "Internal Oscillator", 0x0001, kSet),
};

// Protection uses only bits 5:4, and the other bits come from keepMask 0x3FC0.
constexpr BitRow kPic16C62Rows[] = {
    RadioGroup("Oscillator", 0x0003, {0x0003}, kStandardOscillator),
    RadioGroup("Protection", 0x0030, {0x0030}, kPic16C62Protection),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// Every pair receives the same code. Code 1 writes 0x0010, 0x0100, 0x0400 and 0x1000, giving
// 0x1510.
constexpr std::array<std::uint16_t, 4> kFourProtectionPairs = {0x0030, 0x0300, 0x0C00, 0x3000};

// Bit 7 has no row and comes through keepMask 0x0080.
constexpr BitRow kPic16C67Rows[] = {
    RadioGroup("Oscillator", 0x0003, {0x0003}, kStandardOscillator),
    RadioGroup("Protection", 0x0030, kFourProtectionPairs, kPic16C62Protection),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Brown-out Reset Enable", 0x0040, kSet),
};

// Bit 6 is reserved here: the box still carries it, but the user cannot change it.
constexpr BitRow kPic16C554Rows[] = {
    RadioGroup("Oscillator", 0x0003, {0x0003}, kStandardOscillator),
    RadioGroup("Protection", 0x0030, kFourProtectionPairs, kPic16C62Protection),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Reserved", 0x0040, kSet, kDisabled),
};

// This is the same as kPic16C67Rows plus a bit 7 box, and its dispatch row keeps no bits.
constexpr BitRow kPic16C715Rows[] = {
    RadioGroup("Oscillator", 0x0003, {0x0003}, kStandardOscillator),
    RadioGroup("Protection", 0x0030, kFourProtectionPairs, kPic16C62Protection),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Brown-out Reset Enable", 0x0040, kSet),
    CheckBox(1027, "Memory Parity Error Enable", 0x0080, kSet),
};

// Bits 11:10 carry the brown-out voltage, so the protection code skips that pair.
constexpr BitRow kPic16C773Rows[] = {
    RadioGroup("Oscillator", 0x0003, {0x0003}, kStandardOscillator),
    RadioGroup("Protection", 0x0030, {0x0030, 0x0300, 0x3000}, kPic16C773Protection),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Brown-out Reset Enable", 0x0040, kSet),
    RadioGroup("Brown-out Reset Voltage", 0x0C00, {0x0C00}, kPic16C773BrownOutVoltage),
};

// Code 1 is read from 5:4 and written to 5:4 and 13:12, giving 0x1010. Bit 10 comes through
// keepMask 0x0400.
constexpr BitRow kPic16F877Rows[] = {
    RadioGroup("Oscillator", 0x0003, {0x0003}, kStandardOscillator),
    RadioGroup("Flash Program Memory  Code Protection", 0x0030, {0x0030, 0x3000}, kPic16F877Protection),
    CheckBox(1016, "Power-up Timer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
    CheckBox(1018, "Brown-out Reset Enable", 0x0040, kSet),
    CheckBox(1029, "Low voltage programming Enable", 0x0080, kSet),
    CheckBox(1028, "DATA EE Memory Code Protection Enable", 0x0100, kClear),
    CheckBox(1027, "Flash Program  Memory Write Enable", 0x0200, kSet),
    CheckBox(1030, "In-Circuit Debugger Mode Enable", 0x0800, kClear),
};

// Built from 0: bits 12-9 and 15-14 always come out 0.
constexpr BitRow kPic16F648ARows[] = {
    RadioGroup("Oscillator", 0x0013, {0x0013}, kPic16F648AOscillator),
    RadioGroup("Code Protection", 0x2000, {0x2000}, kPic16F648AProtection),
    CheckBox(1028, "Data Protection Enable", 0x0100, kClear),
    CheckBox(1029, "LVP Enable", 0x0080, kSet),
    CheckBox(1042, "Brown Out Enable", 0x0040, kSet),
    CheckBox(1041, "MCLR Enable", 0x0020, kSet),
    CheckBox(1018, "Power UpTimer Enable", 0x0008, kClear),
    CheckBox(1017, "Watchdog Timer Enable", 0x0004, kSet),
};

// ---- Editors ------------------------------------------------------------------------------

constexpr BrownOutInterlock kNoInterlock{};
// The values are the brown-out box id, the power-up box id, and what opening does to the power-up
// box when brown-out reads as checked.
constexpr BrownOutInterlock kShown1015{1015, 1016, InterlockAtOpening::ShownChecked};
constexpr BrownOutInterlock kShown1018{1018, 1016, InterlockAtOpening::ShownChecked};
// On opening, the power-up box 1018 is locked but keeps its read mark. Clicks on 1042 still check
// or uncheck it.
constexpr BrownOutInterlock kKeeps1042{1042, 1018, InterlockAtOpening::KeepsReadMark};

// kDispatch picks classes by these indexes, so this order must match the kEditors initializers one
// for one.
enum EditorIndex : std::size_t {
    kDlg, kPic16F84, kPic16C505, kPic12C671, kPic16F627, kPic16F81X, kPic14000, kPic12C508,
    kPic16C71, kPic16C710, kPic16C54, kPic16C62, kPic16C67, kPic16C554, kPic16C715, kPic16C773,
    kPic16F877, kPic16F648A, kEditorCount
};

// Each entry has a name, a second class name, a number, a hook flag set, its rows and its
// interlock. ConfigEditor uses the name, the rows and the interlock.
constexpr ConfigEditorClass kEditors[kEditorCount] = {
    {"CSpecFeaturesDlg", "", 146, kNoHook, kDlgRows, kNoInterlock},
    {"CSpecFeaturesPIC16F84", "", 152, kAddDeviceBits, kPic16F84Rows, kNoInterlock},
    {"CSpecFeaturesPIC16C505", "CSpecFeaturesPIC16F84", 157, kAddDeviceBits | kDecodeOscillator,
     kPic16C505Rows, kNoInterlock},
    {"CSpecFeaturesPIC12C671", "CSpecFeaturesPIC16C505", 158, kAddDeviceBits, kPic12C671Rows,
     kNoInterlock},
    {"CSpecFeaturesPIC16F627", "CSpecFeaturesPIC12C671", 159, kAddDeviceBits | kDecodeOscillator,
     kPic16F627Rows, kKeeps1042},
    {"CSpecFeaturesPIC16F81X", "CSpecFeaturesPIC12C671", 180, kAddDeviceBits, kPic16F81XRows,
     kNoInterlock},
    {"CSpecFeaturesPIC14000", "CSpecFeaturesPIC16F84", 162, kAddDeviceBits, kPic14000Rows,
     kNoInterlock},
    {"CSpecFeaturesPIC12C508", "CSpecFeaturesPIC16F84", 152, kAddDeviceBits, kPic12C508Rows,
     kNoInterlock},
    {"CSpecFeaturesPIC16C71", "CSpecFeaturesPIC16F84", 152, kAddDeviceBits, kPic16C71Rows,
     kNoInterlock},
    {"CSpecFeaturesPIC16C710", "CSpecFeaturesPIC16F84", 146, kAddDeviceBits, kPic16C710Rows,
     kShown1015},
    {"CSpecFeaturesPIC16C54", "", 153, kNoHook, kPic16C54Rows, kNoInterlock},
    {"CSpecFeaturesPIC16C62", "", 154, kCompleteWord, kPic16C62Rows, kNoInterlock},
    {"CSpecFeaturesPIC16C67", "CSpecFeaturesPIC16C62", 155, kCompleteWord, kPic16C67Rows,
     kShown1018},
    // The reserved box cannot be clicked and the power-up box is never tied to it.
    {"CSpecFeaturesPIC16C554", "CSpecFeaturesPIC16C67", 155, kNoHook, kPic16C554Rows, kNoInterlock},
    {"CSpecFeaturesPIC16C715", "CSpecFeaturesPIC16C67", 160, kCompleteWord, kPic16C715Rows,
     kShown1018},
    {"CSpecFeaturesPIC16C773", "CSpecFeaturesPIC16C67", 161, kCompleteWord, kPic16C773Rows,
     kShown1018},
    {"CSpecFeaturesPIC16F877", "CSpecFeaturesPIC16C67", 156, kCompleteWord, kPic16F877Rows,
     kShown1018},
    {"CSpecFeaturesPIC16F648A", "", 188, kBuildWord, kPic16F648ARows, kKeeps1042},
};

// ---- Label variants -----------------------------------------------------------------------

constexpr ControlVariant kPic16F873Captions[] = {  // 4K-word parts
    {1024, "0F00h - 0FFFh code protected"},
    {1025, "0800h - 0FFFh code protected"},
    {1026, "0000h - 0FFFh code protected"},
};

// The disabled button keeps code 2 visible when it is read, but it writes no code. A word read
// with code 2 is therefore written back with code 0 in every pair.
constexpr ControlVariant kPic12C671NoChoice2[] = {
    {1038, "Invalid Selection", false, true, false},
};

// Only the captions change. These are the same ids as kPic16F627Protection.
constexpr ControlVariant kPic16F628Captions[] = {  // 2K-word parts
    {1038, "Cells 0400h-07FFh"},
    {1039, "Cells 0200h-07FFh"},
    {1040, "Cells 0000h-07FFh"},
};

// The two middle choices stay visible but cannot be clicked. A word read with code 2 or 1 still
// shows them checked.
constexpr ControlVariant kPic16C620Captions[] = {  // 512-word parts
    {1024, "Unused", false},
    {1025, "Unused", false},
    {1026, "All memory protected"},
};

constexpr ControlVariant kPic16C621Captions[] = {  // 1K-word parts
    {1024, "Code Protection On"},
    {1025, "0200h-03FFh code protected"},
    {1026, "0000h-03FFh code protected"},
};

constexpr ControlVariant kPic16C622Captions[] = {  // 2K-word parts
    {1024, "0400h-07FFh code protected"},
    {1025, "0200h-07FFh code protected"},
    {1026, "0000h-07FFh code protected"},
};

// Without a caption, the label stays as it is, and box 1018 is disabled and hidden. ComposeWord
// still writes its bit 6 from its checked state.
constexpr ControlVariant kPic16C923Variant[] = {
    {1018, nullptr, false, false},
};

// As in kPic12C671NoChoice2, code 2 is shown when read and written as 0.
constexpr ControlVariant kPic16F818NoChoice2[] = {
    {1038, "Invalid Selection", false, true, false},
};

// Rows with no variants use this empty span, so ApplyVariants changes nothing for them.
constexpr std::span<const ControlVariant> kNone{};

// Parameters are the effective values of each id, class defaults included.
constexpr ConfigDispatchRow kDispatch[] = {
    {1, &kEditors[kPic16F84], 7, 0x3FF0, 0x0000, kNone},
    {2, &kEditors[kDlg], 7, 0x3F70, 0x0000, kNone},
    {3, &kEditors[kPic16C54], 0, 0x0008, 0x0000, kNone},
    {4, &kEditors[kPic16C54], 0, 0x0FF8, 0x0000, kNone},
    {5, &kEditors[kPic16F84], 7, 0x0010, 0x3FE0, kNone},
    {6, &kEditors[kPic16C62], 7, 0, 0x3FC0, kNone},
    {7, &kEditors[kPic16C67], 7, 0, 0x0080, kNone},
    {8, &kEditors[kPic16F877], 7, 0, 0x0400, kNone},
    {9, &kEditors[kPic16F877], 7, 0, 0x0400, kPic16F873Captions},
    {10, &kEditors[kPic16C505], 0, 0x0FD0, 0x0000, kNone},
    {11, &kEditors[kPic12C508], 0, 0x0008, 0x0FE0, kNone},
    {12, &kEditors[kPic12C671], 7, 0, 0x0000, kPic12C671NoChoice2},
    {13, &kEditors[kPic12C671], 7, 0, 0x0000, kNone},
    {14, &kEditors[kPic16F627], 7, 0, 0x0200, kNone},
    {15, &kEditors[kPic16F627], 7, 0, 0x0200, kPic16F628Captions},
    {16, &kEditors[kPic16C67], 7, 0, 0x0080, kPic16C620Captions},
    {17, &kEditors[kPic16C67], 7, 0, 0x0080, kPic16C621Captions},
    {18, &kEditors[kPic16C67], 7, 0, 0x0080, kPic16C622Captions},
    {19, &kEditors[kPic16C71], 7, 0x0010, 0x3FE0, kNone},
    {20, &kEditors[kPic16C710], 7, 0x3FB0, 0x0000, kNone},
    {21, &kEditors[kPic16C715], 7, 0, 0x0000, kNone},
    {22, &kEditors[kPic16C554], 7, 0, 0x0080, kPic16C622Captions},
    {23, &kEditors[kPic16C554], 7, 0, 0x0080, kPic16C923Variant},
    {24, &kEditors[kPic16C773], 7, 0, 0x0080, kNone},
    {25, &kEditors[kPic14000], 7, 0x0030, 0x3F42, kNone},
    {26, &kEditors[kPic16F81X], 7, 0, 0x0000, kPic16F818NoChoice2},
    {27, &kEditors[kPic16F81X], 7, 0, 0x0000, kNone},
    {28, &kEditors[kPic16F648A], 7, 0, 0x0000, kNone},
};

}  // namespace

std::span<const ConfigEditorClass> ConfigEditorClasses() { return kEditors; }

// In each kDispatch row, the fourth value stands in for kCodeProtectBits and the fifth is the
// keepMask that ComposeWord preserves. For id 25, rows covering 0x00BD plus keepMask 0x3F42
// account for every bit up to 13.
std::span<const ConfigDispatchRow> ConfigDispatchTable() { return kDispatch; }

// This is a linear search that returns the first row with the id, or null when none matches. The
// ids run from 1 to 28, once each.
const ConfigDispatchRow* FindConfigDispatch(std::uint8_t specFeaturesId) {
    const auto* row = std::find_if(std::begin(kDispatch), std::end(kDispatch),
                                   [specFeaturesId](const ConfigDispatchRow& r) {
                                       return r.specFeaturesId == specFeaturesId;
                                   });
    return row == std::end(kDispatch) ? nullptr : row;
}

// The word's bits under the field are packed, from low to high, into consecutive bits of the code.
// Word 0x0011 over field 0x0013 gives code 5, and field 0 gives 0.
std::uint16_t ExtractField(std::uint16_t word, std::uint16_t field) {
    unsigned code = 0;
    unsigned codeBit = 1;
    // An unsigned bit lets 0x8000 shift to 0x10000, so the loop ends after bit 15.
    for (unsigned bit = 1; bit <= 0x8000U; bit <<= 1) {
        if ((field & bit) == 0) continue;
        if ((word & bit) != 0) code |= codeBit;
        codeBit <<= 1;
    }
    return static_cast<std::uint16_t>(code);
}

// This is the inverse of ExtractField. Code bit n goes to the field's nth set bit, and code bits
// beyond the field's width are dropped. For example, code 7 over 0x0013 gives 0x0013.
std::uint16_t DepositField(std::uint16_t code, std::uint16_t field) {
    unsigned word = 0;
    unsigned codeBit = 1;
    for (unsigned bit = 1; bit <= 0x8000U; bit <<= 1) {
        if ((field & bit) == 0) continue;
        if ((code & codeBit) != 0) word |= bit;
        codeBit <<= 1;
    }
    return static_cast<std::uint16_t>(word);
}

}  // namespace korvane
