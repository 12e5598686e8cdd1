#include "code/ConfigWords.h"

#include "config/ConfigEditor.h"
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

bool IsConfigWordDefined(const CHexDoc& doc, std::uint32_t wordIndex) {
    const std::vector<CellMark>& marks = doc.Special().marks;
    const std::size_t high = 2 * std::size_t{wordIndex};
    return high + 1 < marks.size() && marks[high] != CellMark::MarkEmpty && marks[high + 1] != CellMark::MarkEmpty;
}

std::string DescribeConfigWord(CHexDoc& doc) {
    const std::optional<ConfigEditor> editor = OpenConfigEditor(doc);
    if (!editor || !editor->IsWordUsable() || !IsConfigWordDefined(doc, editor->WordIndex())) return {};
    std::string text;
    const auto add = [&text](std::string_view name, std::string_view value) {
        if (!text.empty()) text += "; ";
        text.append(Trimmed(name)).append(": ").append(Trimmed(value));
    };
    for (const ControlState& control : editor->Controls()) {
        if (!control.visible) continue;
        if (control.kind == ControlKind::CheckBox) add(control.caption, control.checked ? "on" : "off");
        else if (control.checked) add(control.group, control.caption);
    }
    return text;
}

}  // namespace korvane::code
