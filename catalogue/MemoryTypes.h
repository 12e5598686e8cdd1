#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "catalogue/TextCompare.h"

namespace korvane {

// Selects one memory of a device. The values are single bits and travel as they are
// in board commands and in the worker's cell notifications.
enum class MemoryType : std::uint32_t {
    Data = 1,
    Code = 2,
    Special = 4,
};

// Wherever several memories are handled, they go in this order.
inline constexpr MemoryType kMemoryOrder[] = {MemoryType::Code, MemoryType::Data, MemoryType::Special};

// Code and Special hold words of two bytes; Data holds bytes.
constexpr bool HoldsWords(MemoryType type) { return type != MemoryType::Data; }

// The memory's name on command lines, in JSON and in the serial-number file.
constexpr const char* MemoryKey(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return "code";
    case MemoryType::Data: return "data";
    case MemoryType::Special: return "special";
    }
    return "";
}

// "code", "data" or "special", in any letter case.
constexpr std::optional<MemoryType> ParseMemoryKey(std::string_view text) {
    for (MemoryType type : kMemoryOrder)
        if (EqualsIgnoringCase(text, MemoryKey(type))) return type;
    return std::nullopt;
}

// One mark per image byte: does the cell hold a value, and did it verify.
enum class CellMark : std::uint8_t {
    MarkEmpty = 0,
    MarkDefined = 1,
    MarkMismatch = 2,
};

// The erased value of a Code or Special word for a device's program word width.
constexpr std::uint16_t BlankWord(std::uint32_t wordBits) {
    switch (wordBits) {
    case 12: return 0x0FFF;
    case 14: return 0x3FFF;
    default: return 0xFFFF;
    }
}

inline constexpr std::uint8_t kBlankDataByte = 0xFF;

}  // namespace korvane
