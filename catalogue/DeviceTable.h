#pragma once

#include "catalogue/ChipInfo.h"
#include "catalogue/MemoryTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The constant table of supported devices. Names compare exactly (case-sensitive);
// an unknown name yields the neutral value noted beside each lookup.

std::span<const CHIPINFO> ChipRows();            // all rows, in table order
// The row of the device with this name: the record that the image and the operations carry, so
// that a name is looked up once, where it comes in (a file, the settings, the command line, the
// Settings bar). nullptr for a name in no row.
const CHIPINFO* FindChip(std::string_view name);
const CHIPINFO& GetChipRow(std::size_t index);   // index < GetChipCount()
std::size_t GetChipCount();
std::span<const char* const> Manufacturers();    // the eleven makers, in table order

void FillChipNameList(std::vector<std::string>& names);  // empties, then every name in row order
bool IsChipKnown(std::string_view name);                 // false
int GetChipIndex(std::string_view name);                 // first row with the name; -1

std::uint32_t GetChipCodeSize(std::string_view name);     // 0
std::uint32_t GetChipDataSize(std::string_view name);     // 0
std::uint32_t GetChipSpecialSize(std::string_view name);  // 0
std::uint32_t GetChipMemorySize(std::string_view name, MemoryType type);   // bytes; 0
// Words of Code and Special, bytes of Data; 0.
std::uint32_t GetChipMemoryCells(std::string_view name, MemoryType type);
std::uint32_t GetChipCodeBase(std::string_view name);     // 0
// The same facts of a row at hand: bytes of a memory, and its HEX byte address.
std::uint32_t MemorySize(const CHIPINFO& chip, MemoryType type);
std::uint32_t MemoryBase(const CHIPINFO& chip, MemoryType type);
std::uint32_t GetChipDataBase(std::string_view name);     // 0
std::uint32_t GetChipSpecialBase(std::string_view name);  // 0
std::uint8_t GetChipSpecFeatures(std::string_view name);  // 255
std::uint8_t SpecFeatures(const CHIPINFO* device);         // the same of a row; 255 without one
std::uint8_t GetChipProgrammingMode(std::string_view name);  // 255
bool IsChipErasable(std::string_view name);               // false
bool IsCodeErasable(std::string_view name);               // false
bool IsDataErasable(std::string_view name);               // false
bool IsSpecialErasable(std::string_view name);            // false
std::uint32_t GetChipBitmap(std::string_view name);       // 0
std::uint32_t GetChipWordBits(std::string_view name);     // 0
bool IsWordOrganizedEeprom(std::string_view name);        // false

}  // namespace korvane
