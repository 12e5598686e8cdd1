#pragma once

#include <string>

namespace korvane {
class CHexDoc;
}

namespace korvane::code {

// gputils' name of the device's processor ("p16f84"); a part gputils does not list goes by a
// sibling of the same core, memory and configuration word address.
std::string GputilsProcessor(const std::string& deviceName);

// The image's Code memory and configuration word as gpasm source: the processor, __CONFIG,
// ORG wherever the defined words leave a gap, labels for branch targets and vectors, DW for
// data and for words the assembler would encode differently. Assembled, it gives the same Code
// words and configuration word. Empty for a device without a PIC core.
std::string AsmSource(const CHexDoc& doc);

}  // namespace korvane::code
