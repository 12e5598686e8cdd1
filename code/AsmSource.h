#pragma once

#include <cstdint>
#include <string>

namespace korvane {
class CHexDoc;
}

namespace korvane::code {

// gputils' name of the device's processor ("p16f84"); a part gputils does not list goes by a
// sibling of the same core, memory and configuration word address.
std::string GputilsProcessor(const std::string& deviceName);

// The image's Code memory, user ID words and configuration word as gpasm source: the
// processor, __CONFIG, ORG wherever the defined words leave a gap, labels for branch targets and
// vectors, DW for data and for words the assembler would encode differently. Assembled, it
// gives the same words, except those FindWideWords finds: they are written cut to the core,
// with a comment. Empty for a device without a PIC core.
std::string AsmSource(const CHexDoc& doc);

// Defined Code and user ID words with bits past the core's width (0x3FFF on a 12-bit part):
// no chip holds them, and an assembler cuts them to the core.
struct WideWords {
    std::uint32_t count = 0;
    std::uint32_t firstAddress = 0;  // as the assembler counts: 0x2000 is the first user ID of a 14-bit part
    std::uint16_t firstWord = 0;
};
WideWords FindWideWords(const CHexDoc& doc);

}  // namespace korvane::code
