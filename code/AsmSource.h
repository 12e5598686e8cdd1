#pragma once

#include <string>

namespace korvane {
class CHexDoc;
}

namespace korvane::code {

// The image's Code memory and configuration word as gpasm source: the processor, __CONFIG,
// ORG wherever the defined words leave a gap, labels for branch targets and vectors, DW for
// data and for words the assembler would encode differently. Assembled, it gives the same Code
// words and configuration word. Empty for a device without a PIC core.
std::string AsmSource(const CHexDoc& doc);

}  // namespace korvane::code
