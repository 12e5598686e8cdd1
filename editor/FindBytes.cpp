/*
 * Turns what the user types into bytes to search for and finds them in a memory image.
 * ParseHexBytes pairs hex digits into bytes and allows separators only between whole bytes.
 * SearchBytes picks between that and the text's own bytes. FindBytes tries each possible start
 * offset once, from the start position round the end of the memory, and passes over any candidate
 * that covers an empty cell.
 */
#include "editor/FindBytes.h"

#include <algorithm>

namespace korvane {
namespace {

// Space, comma, tab, carriage return and line feed may stand between bytes.
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;  // the first digit of a byte not yet complete
    for (char c : text) {
        if (IsSeparator(c)) {
            // A separator between a byte's two digits, as in "3 F", rejects the whole text.
            if (high >= 0) return std::nullopt;
            continue;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            // The shift binds tighter than `|`: the digits '3' then 'F' give 0x30 | 0xF = 0x3F.
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // A dangling digit ("3F0") or text with no digits at all gives nothing.
    if (high >= 0 || bytes.empty()) return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> SearchBytes(std::string_view text, bool hex) {
    if (hex) return ParseHexBytes(text);
    // Text mode takes each char as one byte, unchanged; only empty text is refused.
    if (text.empty()) return std::nullopt;
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<FoundAt> FindBytes(std::span<const std::uint8_t> bytes, std::span<const CellMark> marks,
                                 std::span<const std::uint8_t> pattern, std::int64_t start, bool forward) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    const auto length = static_cast<std::int64_t>(pattern.size());
    // With no pattern, or a pattern longer than the memory, nothing can match.
    if (length == 0 || length > size) return std::nullopt;
    const std::int64_t last = size - length;  // the last offset a match can start at
    auto matches = [&](std::int64_t at) {
        for (std::int64_t i = 0; i < length; ++i) {
            const auto b = static_cast<std::size_t>(at + i);
            // marks is indexed with the same offsets as bytes, so it must be at least as long as
            // bytes.
            if (marks[b] == CellMark::MarkEmpty || bytes[b] != pattern[static_cast<std::size_t>(i)]) return false;
        }
        return true;
    };
    // Start one past either end at most, so the walk still visits every offset once.
    const std::int64_t from = forward ? std::clamp<std::int64_t>(start, 0, last + 1)
                                      : std::clamp<std::int64_t>(start, -1, last);
    for (std::int64_t k = 0; k <= last; ++k) {
        const std::int64_t raw = forward ? from + k : from - k;
        const bool wrapped = raw > last || raw < 0;
        // Raw offsets past either end wrap to the other end. Example: with size 10 and length 2,
        // last is 8; forward from 7 visits 7, 8, then 0 to 6 flagged as wrapped, nine offsets in
        // all. Backward from -1 starts at 8, already wrapped.
        const std::int64_t at = raw > last ? raw - last - 1 : raw < 0 ? raw + last + 1 : raw;
        if (matches(at)) return FoundAt{at, wrapped};
    }
    return std::nullopt;
}

}  // namespace korvane
