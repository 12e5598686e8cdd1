#pragma once

#include <string>
#include <string_view>

namespace korvane::platform {

// Text as QString and the registry hold it (UTF-16 code units) and as the rest of the program
// holds it (UTF-8). Malformed input becomes U+FFFD rather than being dropped.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace korvane::platform
