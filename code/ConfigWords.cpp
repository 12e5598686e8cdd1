/*
 * Reads a device's configuration word from an image and spells it out through that device's
 * configuration editor. ConfigWordOf finds the dispatch row for the device's features and checks
 * that the word is usable. It then requires both of the word's bytes to be defined in the Special
 * memory before reading it. DescribeConfigWord goes on only when both an editor and such a word
 * exist, then joins the visible controls into one line.
 */
#include "code/ConfigWords.h"

#include "catalogue/DeviceTable.h"
#include "config/ConfigEditor.h"
#include "config/ConfigWord.h"
#include "image/HexDoc.h"

#include <optional>
#include <string_view>

namespace korvane::code {
namespace {

// Some captions carry a trailing blank from their dialog.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::uint16_t> ConfigWordOf(const CHexDoc& doc) {
    const ConfigDispatchRow* dispatch = FindConfigDispatch(SpecFeatures(doc.Device()));
    if (!dispatch || !IsConfigWordUsable(doc, dispatch->wordIndex)) return std::nullopt;
    const std::vector<CellMark>& marks = doc.Special().marks;
    // Word i occupies Special bytes 2i and 2i+1, so word index 7 is checked at bytes 14 and 15.
    const std::size_t high = 2 * std::size_t{dispatch->wordIndex};
    if (marks[high] == CellMark::MarkEmpty || marks[high + 1] == CellMark::MarkEmpty) return std::nullopt;
    return ReadConfigWord(doc, dispatch->wordIndex);
}

std::string DescribeConfigWord(CHexDoc& doc) {
    const std::optional<ConfigEditor> editor = OpenConfigEditor(doc);
    // Either gap yields the empty string, so a partly defined word is never described.
    if (!editor || !ConfigWordOf(doc)) return {};
    std::string text;
    const auto add = [&text](std::string_view name, std::string_view value) {
        if (!text.empty()) text += "; ";
        text.append(Trimmed(name)).append(": ").append(Trimmed(value));
    };
    for (const ControlState& control : editor->Controls()) {
        if (!control.visible) continue;
        // A box is reported whether or not it is ticked; other controls are reported only when
        // they are the checked choice, under their group's name.
        if (control.kind == ControlKind::CheckBox) add(control.caption, control.checked ? "on" : "off");
        else if (control.checked) add(control.group, control.caption);
    }
    return text;
}

}  // namespace korvane::code
