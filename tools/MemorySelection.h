#pragma once

#include "catalogue/MemoryTypes.h"
#include "image/HexDoc.h"
#include "operations/MemoryChooser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::tools {

// The memories and ranges a board command works on, from --memory and --range, checked
// against the device. On failure exitCode says why (usage, or not supported for the device)
// and error says it in words.
struct MemorySelection {
    MemoryChoice choice;
    // Per memory (Code, Data, Special): the user named it with --memory or --range, rather
    // than getting it by default.
    bool named[3] = {false, false, false};
    int exitCode = 0;
    std::string error;

    bool Ok() const { return exitCode == 0; }
    bool IsNamed(MemoryType type) const;
};

// One --range value, "MEMORY:FROM-TO", not yet checked against a device.
struct RangeArgument {
    MemoryType type = MemoryType::Code;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
std::optional<RangeArgument> ParseRangeArgument(std::string_view text);

// The memories of the device for the command: by default every memory the device has (for
// erase, every one it can erase), or the comma-separated list of --memory; each over its
// whole size unless a --range narrows it. A range may only name a chosen memory, once.
// Ranges are only for ChooserMode::Ranges.
MemorySelection SelectMemories(std::string_view device, ChooserMode mode,
                               const std::optional<std::string>& memoryList, const std::vector<std::string>& ranges);

// Cuts the chosen ranges to what a loaded image holds (a binary file holds only a Data memory
// of its own length). A memory the image lacks is left out when it came by default; one the
// user named is a file error. Nothing left is a file error too.
void FitToImage(MemorySelection& selection, const CHexDoc& image, const std::string& fileName);

// The one memory a selection names with --memory, when it names exactly one.
std::optional<MemoryType> OnlyNamedMemory(const MemorySelection& selection);

// A binary file, as the binary reader loaded it (a Data memory of its own length), taken as the
// device's memory of this type instead: a word memory holds its words high byte first, as the
// binary writer writes them. Empty when it is; otherwise why not (a file error), with both sizes
// when it is longer than the device's memory.
std::string TakeBinaryAs(CHexDoc& image, MemoryType type, std::string_view device, const std::string& fileName);

// The defined Code and user ID words of a PIC image that carry bits past the core's width, which
// no chip holds: "N words are wider than the 14-bit core, the first at 0x0000 (0x6625)";
// nullopt when every word fits.
std::optional<std::string> WideWordsText(const CHexDoc& image, std::string_view device);

// The same of a binary file taken as a word memory (TakeBinaryAs), where such words are the usual
// sign of a file written low byte first; why it is refused without --yes, naming the file.
std::optional<std::string> WideBinaryWordsText(const CHexDoc& image, std::string_view device,
                                               const std::string& fileName);

}  // namespace korvane::tools
