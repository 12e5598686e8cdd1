#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace korvane {

// The bit maps of the configuration-word editors, as constant tables that one engine
// (ConfigEditor) walks. Each editor keeps the name of its dialog class; the dispatch table
// picks the editor and its parameters by the device's specFeaturesId.

// How a check box shows its bits.
enum class CheckedWhen : std::uint8_t {
    BitsClear,  // checked when every bit is 0; OK writes the bits as 1 when unchecked
    BitsSet,    // checked when every bit is 1; OK writes the bits as 1 when checked
};

// A check box mask that stands for the editor's code-protect mask (a dispatch parameter).
inline constexpr std::uint16_t kCodeProtectBits = 0;

struct RadioButtonRow {
    int id;
    const char* caption;
    std::uint16_t code;
    bool enabled = true;
    // False for a choice shown when read but never written: OK with it checked writes code 0.
    bool writesCode = true;
};

enum class RowKind : std::uint8_t { CheckBox, RadioGroup };

// One row of a bit map: a check box on some bits, or a radio group on a bit field.
// A field's code bits, lowest first, go to the set bits of the field mask, lowest first:
// field 0x0013 puts code bits 1:0 in word bits 1:0 and code bit 2 in word bit 4.
struct BitRow {
    RowKind kind;
    int id;                   // check box id; 0 for a group
    const char* caption;      // check box caption, or the group box caption
    std::uint16_t mask;       // check box bits, or kCodeProtectBits
    CheckedWhen checkedWhen;
    bool enabled;
    std::uint16_t readField;                   // group: where the code is read at opening
    std::array<std::uint16_t, 4> writeFields;  // group: where OK writes it; unused slots 0
    std::span<const RadioButtonRow> buttons;
};

constexpr BitRow CheckBox(int id, const char* caption, std::uint16_t mask, CheckedWhen when,
                          bool enabled = true) {
    return BitRow{RowKind::CheckBox, id, caption, mask, when, enabled, 0, {}, {}};
}

constexpr BitRow RadioGroup(const char* caption, std::uint16_t readField,
                            std::array<std::uint16_t, 4> writeFields,
                            std::span<const RadioButtonRow> buttons) {
    return BitRow{RowKind::RadioGroup, 0, caption, 0, CheckedWhen::BitsClear, true,
                  readField, writeFields, buttons};
}

// The tie between the brown-out box and the power-up timer box.
enum class InterlockAtOpening : std::uint8_t {
    None,
    ShownChecked,   // brown-out read as on: power-up box disabled and checked
    KeepsReadMark,  // brown-out read as on: power-up box disabled, its mark still read from its bit
};

struct BrownOutInterlock {
    int brownOutId = 0;  // 0: no interlock; clicking the box on disables and checks the power-up box,
    int powerUpId = 0;   // clicking it off enables and clears it
    InterlockAtOpening atOpening = InterlockAtOpening::None;
};

// The hooks a dialog class introduces or overrides; their bits are folded into its rows.
enum ConfigHook : unsigned {
    kNoHook = 0,
    kAddDeviceBits = 1U << 0,
    kDecodeOscillator = 1U << 1,
    kCompleteWord = 1U << 2,
    kBuildWord = 1U << 3,
};

struct ConfigEditorClass {
    const char* name;              // the dialog class, e.g. "CSpecFeaturesPIC16F84"
    const char* base;              // its base class; "" when it derives from the dialog itself
    std::uint32_t dialogTemplate;  // the dialog layout it is drawn from
    unsigned hooks;                // ConfigHook bits
    std::span<const BitRow> rows;  // the net bit map: what opening shows and OK writes
    BrownOutInterlock interlock;
};

// A per-device change to one control: caption, disabled or hidden, or a choice written as 0.
struct ControlVariant {
    int id;
    const char* caption;  // nullptr keeps the class caption
    bool enabled = true;
    bool visible = true;
    bool writesCode = true;
};

struct ConfigDispatchRow {
    std::uint8_t specFeaturesId;
    const ConfigEditorClass* editor;
    std::uint32_t wordIndex;        // word of Special memory: 7 (14-bit parts) or 0 (12-bit parts)
    std::uint16_t codeProtectMask;  // bits of the kCodeProtectBits box; 0 when there is none
    std::uint16_t keepMask;         // bits of the word read at opening that OK keeps
    std::span<const ControlVariant> variants;
};

inline constexpr const char* kConfigNotSupportedText =
    "FOR NOW SPECIAL FUNCTIONS FOR THIS PROCESSOR ARE NOT SUPPORTED";

std::span<const ConfigEditorClass> ConfigEditorClasses();  // the eighteen editors
std::span<const ConfigDispatchRow> ConfigDispatchTable();  // ids 1 to 28, in order
const ConfigDispatchRow* FindConfigDispatch(std::uint8_t specFeaturesId);  // null: not supported

// The code held in a field of the word, and a code placed into a field.
std::uint16_t ExtractField(std::uint16_t word, std::uint16_t field);
std::uint16_t DepositField(std::uint16_t code, std::uint16_t field);

}  // namespace korvane
