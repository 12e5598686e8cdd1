#pragma once

#include "catalogue/MemoryTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvane {

// What a checksum rule reads from a memory image: Code and Special bytes with their marks.
// The Data memory takes no part. A word (or configuration word) beyond the bytes or marks
// given counts as empty, 0x0FFF; ID nibbles beyond the Code bytes read as erased 0xFF.
struct ChecksumImage {
    std::span<const std::uint8_t> code;
    std::span<const CellMark> codeMarks;
    std::span<const std::uint8_t> special;
    std::span<const CellMark> specialMarks;
};

using ChecksumRule = std::uint16_t (*)(const ChecksumImage&);

struct ChecksumEntry {
    const char* name;
    ChecksumRule rule;
};

inline constexpr const char* kChecksumNotSupportedText =
    "Checksum is not supported for the selected device\n"
    "This feature will be implemented in the future";

std::span<const ChecksumEntry> ChecksumTable();  // in table order
std::size_t GetChecksumEntryCount();             // 44

// First entry whose name equals deviceName ignoring letter case; null when none.
const ChecksumEntry* FindChecksumRule(std::string_view deviceName);

// The device's checksum of the image, or nothing when the device has no rule.
std::optional<std::uint16_t> CalculateDeviceChecksum(std::string_view deviceName,
                                                     const ChecksumImage& image);

}  // namespace korvane
