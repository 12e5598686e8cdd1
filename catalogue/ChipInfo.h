#pragma once

#include <cstdint>

namespace korvane {

// One row of the device table. Field order is part of the table's contract:
// tools print the fields under these names, in this order.
struct CHIPINFO {
    std::uint32_t bitmapId;        // socket placement picture
    std::uint32_t family;          // 0 "24XX", 1 "93XX", 2 "PIC12XX", 3 "PIC16XX"
    const char* name;              // key of every lookup
    std::uint32_t codeSize;        // bytes of the Code memory image
    std::uint32_t dataSize;        // bytes of the Data memory image
    std::uint32_t specialSize;     // bytes of the Special memory image
    std::uint32_t codeBase;        // HEX byte address of Code memory (0xFFFF: none)
    std::uint32_t dataBase;        // HEX byte address of Data memory (0xFFFF: none)
    std::uint32_t specialBase;     // HEX byte address of Special memory (0xFFFF: none)
    std::uint32_t specFeaturesId;  // configuration editor, 254 for serial EEPROMs
    std::uint8_t programmingMode;  // algorithm code passed to the board
    std::uint32_t eraseMask;       // bit 0 Code, bit 1 Data, bit 2 Special
    const char* manufacturer;
    std::uint32_t wordBits;        // 12, 14, 16, or 0 for byte-organised chips
};

// Programming modes at or above this value are serial EEPROMs; below are PICs.
inline constexpr std::uint8_t kFirstEepromMode = 65;
// The programming mode the lookups return for a name that is in no row.
inline constexpr std::uint8_t kUnknownProgrammingMode = 255;
// The 93XX parts in 16-bit organisation, whose array is the Code memory.
inline constexpr std::uint8_t kWordEeprom46Mode = 130;
inline constexpr std::uint8_t kWordEeprom56Mode = 132;

constexpr bool IsSerialEepromMode(std::uint8_t mode) { return mode >= kFirstEepromMode; }
constexpr bool IsWordEepromMode(std::uint8_t mode) {
    return mode == kWordEeprom46Mode || mode == kWordEeprom56Mode;
}
// A mode above 254 means no known chip is selected.
constexpr bool IsKnownDeviceMode(std::uint8_t mode) { return mode < kUnknownProgrammingMode; }

}  // namespace korvane
