#pragma once

#include "config/ConfigTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class CHexDoc;

enum class ControlKind : std::uint8_t { CheckBox, RadioButton };

// One control as the dialog shows it.
struct ControlState {
    int id;
    ControlKind kind;
    std::string caption;  // as it reads at run time
    std::string group;    // the group box of a radio button; empty for a check box
    bool checked;
    bool enabled;
    bool visible;
};

// The bits a control writes on OK and their value when it is checked. An unchecked check box
// writes the other value (mask ^ whenChecked); an unchecked radio button writes nothing.
struct ControlBits {
    std::uint16_t mask = 0;
    std::uint16_t whenChecked = 0;
    std::array<std::uint16_t, 4> fields{};  // the fields that make up the mask; unused slots 0
};

enum class ClickResult : std::uint8_t {
    Done,
    NoSuchControl,
    NotClickable,  // disabled or hidden: the user cannot reach it
};

// One configuration-word editor while it is shown: the controls set from the image's word,
// clicks, and OK, which rebuilds the word from the controls and stores it in the image.
// It refers to the document it was opened on, which must outlive it; nothing is stored
// before PressOk, so dropping the editor is Cancel.
class ConfigEditor {
public:
    ConfigEditor(CHexDoc& doc, const ConfigDispatchRow& dispatch);

    std::string_view Name() const { return dispatch_->editor->name; }  // e.g. "CSpecFeaturesPIC16F84"
    const std::string& Title() const { return title_; }                // the image's device name
    const ConfigDispatchRow& Dispatch() const { return *dispatch_; }
    std::uint32_t WordIndex() const { return dispatch_->wordIndex; }

    // Special memory holds the word; otherwise the controls stay cleared and OK stores nothing.
    bool IsWordUsable() const { return usable_; }
    // The word read at opening; 0 when it could not be read.
    std::uint16_t GetConfig() const { return config_; }
    std::optional<std::uint16_t> WordRead() const;

    std::span<const ControlState> Controls() const { return controls_; }
    const ControlState* Control(int id) const;

    // What a control writes; all zero for an id the editor does not have.
    ControlBits BitsOf(int id) const;

    ClickResult Click(int id);

    // The word OK would store, or nothing when the word is not usable.
    std::optional<std::uint16_t> ComposeWord() const;
    // Stores the composed word and returns it; nothing when the word is not usable.
    std::optional<std::uint16_t> PressOk();

private:
    // Where a control came from in the bit map.
    struct Binding {
        std::size_t row;         // index into the class rows
        std::uint16_t code;      // radio button code
        bool writesCode;
    };

    std::size_t IndexOf(int id) const;  // controls_.size() when absent
    ControlState* FindControl(int id);
    std::uint16_t RowMask(const BitRow& row) const;
    void ApplyVariants();
    void ShowWord(std::uint16_t word);

    CHexDoc* doc_;
    const ConfigDispatchRow* dispatch_;
    std::string title_;
    bool usable_ = false;
    std::uint16_t config_ = 0;
    std::vector<ControlState> controls_;
    std::vector<Binding> bindings_;  // parallel to controls_
};

// The editor for the image's device; nothing when the device has none (show
// kConfigNotSupportedText then).
std::optional<ConfigEditor> OpenConfigEditor(CHexDoc& doc);
// The editor of one specFeaturesId, whatever the image's device; nothing outside 1 to 28.
std::optional<ConfigEditor> OpenConfigEditor(CHexDoc& doc, std::uint8_t specFeaturesId);

}  // namespace korvane
