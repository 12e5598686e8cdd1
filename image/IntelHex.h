#pragma once

#include "image/FileResult.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"
#include "image/TextLines.h"

#include <string_view>

namespace korvane {

// Fills the image from Intel HEX text, laid out for the device; failures are shown through
// the prompter (a SilentPrompter for silent loads) and returned with their message.
// Data a failing line placed stays in the image: the caller discards it.
FileResult ReadIntelHex(CHexDoc& doc, LineSource& lines, std::string_view deviceName,
                        Prompter& prompter);

// Writes the defined cells of every memory as Intel HEX, in the layout of the given device.
// Addresses past 0xFFFF are reached with extended linear address records.
void WriteIntelHex(const CHexDoc& doc, LineSink& sink, std::string_view layoutDevice);

}  // namespace korvane
