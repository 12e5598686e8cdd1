/*
 * Marks the image's cells from a loaded file without changing its values: each memory is walked
 * cell by cell over the range both images have, and every cell the file defines is marked through
 * SetCellMismatch or SetCellDefined. A binary file's Data memory is compared against whichever
 * memory BinaryFileMemory reports, and nothing is compared when it reports none.
 */
#include "image/ImageCompare.h"

#include "image/BinaryFile.h"
#include "image/HexDoc.h"

#include <algorithm>

namespace korvane {
namespace {

std::uint32_t CompareMemory(CHexDoc& image, MemoryType type, const ImageMemory& theirs) {
    std::uint32_t mismatches = 0;
    const ImageMemory& ours = image.Memory(type);
    const std::uint32_t unit = HoldsWords(type) ? 2 : 1;
    // Only the overlap is compared: a 10-byte image Code against a 6-byte file Code gives 3 words.
    const std::uint32_t cells = std::min(theirs.Size(), ours.Size()) / unit;
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        bool defined = false;
        bool differs = false;
        for (std::uint32_t b = cell * unit; b < (cell + 1) * unit; ++b) {
            if (theirs.marks[b] == CellMark::MarkEmpty) continue;
            defined = true;
            // A file byte compared against an empty image byte differs whatever the values.
            differs = differs || ours.marks[b] == CellMark::MarkEmpty || ours.bytes[b] != theirs.bytes[b];
        }
        // Cells the file leaves empty keep their current mark.
        if (!defined) continue;
        if (differs) {
            // The cell index is the word address for word memories, as SetCellMark expects.
            image.SetCellMismatch(cell, type);
            ++mismatches;
        } else {
            image.SetCellDefined(cell, type);
        }
    }
    return mismatches;
}

}  // namespace

std::uint32_t CompareWithFileImage(CHexDoc& image, const CHexDoc& file, bool binaryFile) {
    if (binaryFile) {
        // The file loads as a Data memory whatever memory of the image it was saved from.
        const std::optional<MemoryType> saved = BinaryFileMemory(image);
        return saved ? CompareMemory(image, *saved, file.Data()) : 0;
    }
    std::uint32_t mismatches = 0;
    for (MemoryType type : kMemoryOrder) mismatches += CompareMemory(image, type, file.Memory(type));
    return mismatches;
}

}  // namespace korvane
