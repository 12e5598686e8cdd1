#pragma once

#include "catalogue/MemoryTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace korvane {

// A hex digit's value, either case, or -1.
int HexDigitValue(char c);

// Hex bytes as the user types them, "3F FF 01" or "3FFF01" (spaces, commas and tabs between
// bytes); nothing when a character is not a hex digit, a byte is cut in half, or there are none.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// What Find looks for: the hex bytes, or the text's own bytes.
std::optional<std::vector<std::uint8_t>> SearchBytes(std::string_view text, bool hex);

struct FoundAt {
    std::int64_t offset;  // the first byte of the match
    bool wrapped;         // passed the end (or the start) of the memory
};

// The first match at or after `start` (forward) or at or before it (backward), wrapping round
// the memory once. Empty cells ("--") never match.
std::optional<FoundAt> FindBytes(std::span<const std::uint8_t> bytes, std::span<const CellMark> marks,
                                 std::span<const std::uint8_t> pattern, std::int64_t start, bool forward);

}  // namespace korvane
