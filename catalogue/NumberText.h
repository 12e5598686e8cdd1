#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// A number as users write addresses, sizes and serial numbers: "0x3FF" (hexadecimal) or "1023"
// (decimal), 32 bits at most; nothing for anything else.
inline std::optional<std::uint32_t> ParseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace korvane
