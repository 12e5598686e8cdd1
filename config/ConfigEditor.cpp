/*
 * Presents one configuration word as check boxes and radio buttons and writes the word back. The
 * constructor builds one control per check-box row and one per radio button from the dispatch
 * row's editor class. It then applies the row's variants, reads the word and shows it. Click
 * changes the controls. ComposeWord rebuilds the word from the kept bits and the controls, and
 * PressOk stores it. bindings_ runs parallel to controls_ and holds each control's row index and
 * radio code, and every method that looks up a row goes through it.
 */
#include "config/ConfigEditor.h"

#include "catalogue/DeviceTable.h"
#include "config/ConfigWord.h"
#include "image/HexDoc.h"

#include <algorithm>

namespace korvane {

ConfigEditor::ConfigEditor(CHexDoc& doc, const ConfigDispatchRow& dispatch)
    : doc_(&doc), dispatch_(&dispatch), title_(doc.GetDeviceName()) {
    const std::span<const BitRow> rows = dispatch.editor->rows;
    // The control order follows the row order, and within a radio row it follows the button order.
    // ShowWord, Click and ComposeWord all rely on that order through bindings_.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const BitRow& row = rows[r];
        if (row.kind == RowKind::CheckBox) {
            controls_.push_back({row.id, ControlKind::CheckBox, row.caption, "", false, row.enabled, true});
            // A check box has no code of its own; its bits come from the row mask through RowMask.
            bindings_.push_back({r, 0, true});
            continue;
        }
        for (const RadioButtonRow& button : row.buttons) {
            controls_.push_back(
                {button.id, ControlKind::RadioButton, button.caption, row.caption, false, button.enabled, true});
            // The row index is what Click and ComposeWord use to treat the buttons of one group
            // together.
            bindings_.push_back({r, button.code, button.writesCode});
        }
    }
    // The device's captions and disabled choices hold even when the word cannot be read,
    // so a cleared editor never offers a choice the device does not have.
    ApplyVariants();

    // When the word is not usable, config_ stays 0 and every control stays unchecked, but the
    // variants applied above still take effect.
    usable_ = IsConfigWordUsable(doc, dispatch.wordIndex);
    if (!usable_) return;
    config_ = ReadConfigWord(doc, dispatch.wordIndex);
    ShowWord(config_);
}

std::optional<std::uint16_t> ConfigEditor::WordRead() const {
    if (!usable_) return std::nullopt;
    return config_;
}

std::size_t ConfigEditor::IndexOf(int id) const {
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [id](const ControlState& c) { return c.id == id; });
    // When no control has the id, this returns controls_.size(). When two controls share an id, it
    // returns the first of them.
    return static_cast<std::size_t>(it - controls_.begin());
}

const ControlState* ConfigEditor::Control(int id) const {
    const std::size_t i = IndexOf(id);
    return i < controls_.size() ? &controls_[i] : nullptr;
}

ControlState* ConfigEditor::FindControl(int id) {
    const std::size_t i = IndexOf(id);
    return i < controls_.size() ? &controls_[i] : nullptr;
}

// kCodeProtectBits marks a row whose bits depend on the device, so the dispatch row supplies them.
// For example, dispatch 2 gives 0x3F70.
std::uint16_t ConfigEditor::RowMask(const BitRow& row) const {
    return row.mask == kCodeProtectBits ? dispatch_->codeProtectMask : row.mask;
}

// Every control with the variant's id is changed. The caption is replaced only when the variant
// gives one, but enabled, visible and writesCode are always overwritten.
void ConfigEditor::ApplyVariants() {
    for (const ControlVariant& variant : dispatch_->variants) {
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (controls_[i].id != variant.id) continue;
            if (variant.caption != nullptr) controls_[i].caption = variant.caption;
            controls_[i].enabled = variant.enabled;
            controls_[i].visible = variant.visible;
            bindings_[i].writesCode = variant.writesCode;
        }
    }
}

void ConfigEditor::ShowWord(std::uint16_t word) {
    const std::span<const BitRow> rows = dispatch_->editor->rows;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const BitRow& row = rows[bindings_[i].row];
        if (controls_[i].kind == ControlKind::CheckBox) {
            const std::uint16_t mask = RowMask(row);
            const std::uint16_t bits = word & mask;
            // A BitsClear box is checked only when none of its bits are set, and a BitsSet box
            // only when all of them are. With mask 0x3F70, word 0x3F7F leaves a BitsClear box
            // unchecked, and so does a word with only 0x0010 set.
            controls_[i].checked = row.checkedWhen == CheckedWhen::BitsClear ? bits == 0 : bits == mask;
        } else {
            // A button is checked when its code equals the code packed from readField. When no
            // button has the read code, no button in the group is checked.
            controls_[i].checked = ExtractField(word, row.readField) == bindings_[i].code;
        }
    }

    const BrownOutInterlock& interlock = dispatch_->editor->interlock;
    if (interlock.atOpening == InterlockAtOpening::None) return;
    const ControlState* brownOut = Control(interlock.brownOutId);
    ControlState* powerUp = FindControl(interlock.powerUpId);
    // At opening, a checked brown-out box locks the power-up box. ShownChecked also forces the
    // power-up box checked, while KeepsReadMark leaves it as it was read.
    if (brownOut == nullptr || powerUp == nullptr || !brownOut->checked) return;
    powerUp->enabled = false;
    if (interlock.atOpening == InterlockAtOpening::ShownChecked) powerUp->checked = true;
}

ControlBits ConfigEditor::BitsOf(int id) const {
    const std::size_t index = IndexOf(id);
    if (index >= controls_.size()) return {};
    const BitRow& row = dispatch_->editor->rows[bindings_[index].row];
    if (controls_[index].kind == ControlKind::CheckBox) {
        const std::uint16_t mask = RowMask(row);
        // whenChecked is the mask for a BitsSet box and 0 for a BitsClear box. Unused slots of
        // fields stay 0.
        return {mask, row.checkedWhen == CheckedWhen::BitsSet ? mask : std::uint16_t{0}, {mask}};
    }
    // A choice that does not write its code counts as code 0, the same as in ComposeWord.
    const std::uint16_t code = bindings_[index].writesCode ? bindings_[index].code : std::uint16_t{0};
    unsigned mask = 0;
    unsigned value = 0;
    // Unused writeFields slots are 0, and DepositField returns 0 for them. For the PIC12C671
    // protection code 2, the mask is 0x3F60 and the value is 0x2A40.
    for (std::uint16_t field : row.writeFields) {
        mask |= field;
        value |= DepositField(code, field);
    }
    return {static_cast<std::uint16_t>(mask), static_cast<std::uint16_t>(value), row.writeFields};
}

ClickResult ConfigEditor::Click(int id) {
    const std::size_t index = IndexOf(id);
    if (index >= controls_.size()) return ClickResult::NoSuchControl;
    ControlState* control = &controls_[index];
    // Disabled and hidden controls both return NotClickable, so variants and interlocks can lock a
    // control.
    if (!control->enabled || !control->visible) return ClickResult::NotClickable;

    if (control->kind == ControlKind::RadioButton) {
        const std::size_t row = bindings_[index].row;
        // Every button bound to the same row is cleared before the clicked one is checked, so one
        // group never has two checked buttons. Radio clicks never touch the interlock.
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (bindings_[i].row == row) controls_[i].checked = false;
        control->checked = true;
        return ClickResult::Done;
    }

    control->checked = !control->checked;
    const BrownOutInterlock& interlock = dispatch_->editor->interlock;
    if (interlock.brownOutId == id) {
        if (ControlState* powerUp = FindControl(interlock.powerUpId)) {
            // While brown-out is checked, the power-up box is locked and checked. Unchecking
            // brown-out unlocks the power-up box and also unchecks it.
            powerUp->enabled = !control->checked;
            powerUp->checked = control->checked;
        }
    }
    return ClickResult::Done;
}

std::optional<std::uint16_t> ConfigEditor::ComposeWord() const {
    if (!usable_) return std::nullopt;
    const std::span<const BitRow> rows = dispatch_->editor->rows;
    // The word starts from the read word's bits in keepMask only, so any other bit is 0 unless a
    // control sets it. Check boxes and radio groups can only OR bits in.
    unsigned word = config_ & dispatch_->keepMask;

    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].kind != ControlKind::CheckBox) continue;
        const BitRow& row = rows[bindings_[i].row];
        // An unchecked BitsClear box sets its mask, and so does a checked BitsSet box. A checked
        // power-up timer box with mask 0x0008 therefore leaves bit 3 at 0.
        const bool setsBits = row.checkedWhen == CheckedWhen::BitsClear ? !controls_[i].checked
                                                                          : controls_[i].checked;
        if (setsBits) word |= RowMask(row);
    }

    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].kind != RowKind::RadioGroup) continue;
        // One button is checked at a time; none, or a choice never written, writes code 0.
        std::uint16_t code = 0;
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (bindings_[i].row != r || !controls_[i].checked) continue;
            if (bindings_[i].writesCode) code = bindings_[i].code;
            // The search stops at the first checked button in the group, whether or not that
            // button writes its code.
            break;
        }
        for (std::uint16_t field : rows[r].writeFields)
            if (field != 0) word |= DepositField(code, field);
    }
    return static_cast<std::uint16_t>(word);
}

std::optional<std::uint16_t> ConfigEditor::PressOk() {
    const std::optional<std::uint16_t> word = ComposeWord();
    // This also returns nothing when StoreConfigWord reports failure, even though a word was
    // composed.
    if (!word || !StoreConfigWord(*doc_, dispatch_->wordIndex, *word)) return std::nullopt;
    return word;
}

std::optional<ConfigEditor> OpenConfigEditor(CHexDoc& doc, std::uint8_t specFeaturesId) {
    const ConfigDispatchRow* dispatch = FindConfigDispatch(specFeaturesId);
    // Nothing is returned for an id without a dispatch row, so no editor is built.
    if (dispatch == nullptr) return std::nullopt;
    return ConfigEditor(doc, *dispatch);
}

// The id is looked up from the image's device, and the result then follows the two-argument
// overload.
std::optional<ConfigEditor> OpenConfigEditor(CHexDoc& doc) {
    return OpenConfigEditor(doc, SpecFeatures(doc.Device()));
}

}  // namespace korvane
