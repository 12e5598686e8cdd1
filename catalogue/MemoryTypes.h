#pragma once

#include <cstdint>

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
