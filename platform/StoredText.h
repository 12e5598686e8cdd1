#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// A value as the store keeps it in text, back to the text the window reads: "@@" escapes a
// leading '@', "@ByteArray(...)" holds bytes (read as UTF-8), "@String(...)" text, and the other
// "@Type(...)" forms are typed values that hold no text.
std::optional<std::u16string> StoredText(std::u16string_view text);

// A value written with an unquoted comma reads back as a list; the window takes it as one
// string, its items joined by ','. Nothing when an item is a typed value.
std::optional<std::u16string> StoredList(const std::vector<std::u16string>& items);

}  // namespace korvane::platform
