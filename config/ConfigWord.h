#pragma once

#include <cstdint>

namespace korvane {

class CHexDoc;

// The configuration word lives in Special memory, high byte first: word i is bytes 2i and 2i+1.
// Index 7 (program address 0x2007) on 14-bit parts, index 0 (0xFFF) on 12-bit parts.

// Both bytes of word i are in the image's Special memory.
bool IsConfigWordUsable(const CHexDoc& doc, std::uint32_t wordIndex);

// The word, or 0 when Special memory is too small for it.
std::uint16_t ReadConfigWord(const CHexDoc& doc, std::uint32_t wordIndex);

// Writes both bytes and marks both defined; touches nothing else. False when too small. A word
// that changes the image (another value, or bytes that were empty) makes it modified.
bool StoreConfigWord(CHexDoc& doc, std::uint32_t wordIndex, std::uint16_t word);

}  // namespace korvane
