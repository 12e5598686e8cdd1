#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// Bits of a configuration word written the way a datasheet reads them, highest first.

// The runs of set bits: 0x3F70 gives "13-8, 6-4", 0x0008 gives "3"; empty for 0.
std::string BitRanges(std::uint16_t mask);

// Each field's runs with their value in binary, highest field first, zero fields left out:
// fields {0x0030, 0x3000}, value 0x2020 give "13-12=10, 5-4=10"; field 0x0013, value 0x0011
// gives "4=1, 1-0=01". Adjacent fields stay apart, as a datasheet names them.
std::string BitAssignments(std::span<const std::uint16_t> fields, std::uint16_t value);

}  // namespace korvane
