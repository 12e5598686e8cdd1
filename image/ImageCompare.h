#pragma once

#include <cstdint>

namespace korvane {

class CHexDoc;

// Compares the image with a file loaded for the same device, as a verify compares it with the
// chip: every cell the file defines is marked, red where the image differs (or is empty),
// defined where it matches. The image's values never change. Returns the mismatched cells,
// a word counting once. A binary file holds the one memory a binary save of the image writes.
std::uint32_t CompareWithFileImage(CHexDoc& image, const CHexDoc& file, bool binaryFile);

}  // namespace korvane
