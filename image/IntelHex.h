#pragma once

#include "image/FileResult.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"
#include "image/TextLines.h"


namespace korvane {

// Fills the image from Intel HEX text, laid out for the device, which becomes the image's own;
// failures are shown through the prompter (a SilentPrompter for silent loads) and returned
// with their message. Data a failing line placed stays in the image: the caller discards it.
FileResult ReadIntelHex(CHexDoc& doc, LineSource& lines, const CHIPINFO& device, Prompter& prompter);

// Writes the defined cells of every memory as Intel HEX, in the layout of the image's own
// device (an image without one: its bytes from address 0). Addresses past 0xFFFF are reached
// with extended linear address records.
void WriteIntelHex(const CHexDoc& doc, LineSink& sink);

}  // namespace korvane
