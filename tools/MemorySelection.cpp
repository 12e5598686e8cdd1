/*
 * Turns the --memory and --range options into a MemorySelection for one device, narrows it to what
 * a loaded image holds, and handles binary files by moving their bytes into a chosen memory and
 * spotting words wider than the core. SelectMemories runs first and sets each chosen range to the
 * whole memory before any --range narrows it. FitToImage runs on its result once an image is
 * loaded, and may drop default memories or fail on named ones. Failures travel in exitCode and
 * error, and the first problem found ends each check.
 */
#include "tools/MemorySelection.h"

#include "catalogue/DeviceTable.h"
#include "catalogue/NumberText.h"
#include "catalogue/TextCompare.h"
#include "code/AsmSource.h"
#include "operations/ImageCommands.h"
#include "tools/ToolCommands.h"

#include <cstdio>

namespace korvane::tools {
namespace {

// Index of a memory in MemorySelection::named and the local ranged array: Code 0, Data 1, Special
// 2.
std::size_t Slot(MemoryType type) {
    switch (type) {
    case MemoryType::Code: return 0;
    case MemoryType::Data: return 1;
    case MemoryType::Special: return 2;
    }
    return 0;
}

// Unit used in messages: word memories count cells of two bytes.
const char* UnitName(MemoryType type) { return HoldsWords(type) ? "words" : "bytes"; }

// Uppercase hex with 0x and no padding, so 1023 gives 0x3FF.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Asks the device catalogue whether the chip can erase this memory; in this file it is consulted
// only in erase mode.
bool IsErasable(std::string_view device, MemoryType type) {
    switch (type) {
    case MemoryType::Code: return IsCodeErasable(device);
    case MemoryType::Data: return IsDataErasable(device);
    case MemoryType::Special: return IsSpecialErasable(device);
    }
    return false;
}

// Builds a selection that holds only the exit code and message; callers return it at once.
MemorySelection Failure(int exitCode, std::string message) {
    MemorySelection failed;
    failed.exitCode = exitCode;
    failed.error = std::move(message);
    return failed;
}

// The memories of --memory, in the order given; an error names the first bad item.
std::optional<std::vector<MemoryType>> ParseMemoryList(std::string_view list, std::string& error) {
    // Each pass takes the text up to the next comma, or all of it when none is left, checks that
    // it names a memory and is not a repeat, then drops it with its comma. For example,
    // "code,data" yields Code, then Data.
    std::vector<MemoryType> types;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const std::optional<MemoryType> type = ParseMemoryKey(item);
        if (!type) {
            error = "--memory: \"" + std::string(item) + "\" is not a memory; use code, data and special, "
                    "separated by commas";
            return std::nullopt;
        }
        // A repeat is refused rather than ignored, so "code,code" fails naming code.
        for (MemoryType seen : types)
            if (seen == *type) {
                error = "--memory names " + std::string(MemoryKey(*type)) + " twice";
                return std::nullopt;
            }
        types.push_back(*type);
        if (comma == std::string_view::npos) return types;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

bool MemorySelection::IsNamed(MemoryType type) const { return named[Slot(type)]; }

// Splits at the first colon and then at the first dash after it, so "code:0x0-0x3FF" gives Code, 0
// and 0x3FF. A missing part or an unparsable number gives nullopt, and nothing is checked against
// a device here.
std::optional<RangeArgument> ParseRangeArgument(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::optional<MemoryType> type = ParseMemoryKey(text.substr(0, colon));
    const std::string_view bounds = text.substr(colon + 1);
    const std::size_t dash = bounds.find('-');
    if (!type || dash == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint32_t> first = ParseNumber(bounds.substr(0, dash));
    const std::optional<std::uint32_t> last = ParseNumber(bounds.substr(dash + 1));
    if (!first || !last) return std::nullopt;
    return RangeArgument{*type, *first, *last};
}

MemorySelection SelectMemories(std::string_view device, ChooserMode mode,
                               const std::optional<std::string>& memoryList, const std::vector<std::string>& ranges) {
    MemorySelection selection;
    const std::string name(device);

    // With --memory, each listed memory must exist on the chip (non-zero cells) and, for erase, be
    // erasable; each one becomes both chosen and named.
    if (memoryList) {
        std::string error;
        const auto types = ParseMemoryList(*memoryList, error);
        if (!types) return Failure(kExitUsage, error);
        for (MemoryType type : *types) {
            if (GetChipMemoryCells(device, type) == 0)
                return Failure(kExitUsage, name + " has no " + MemoryKey(type) + " memory");
            if (mode == ChooserMode::Erase && !IsErasable(device, type))
                return Failure(kExitNotSupported,
                               "the " + std::string(MemoryKey(type)) + " memory of " + name + " cannot be erased");
            selection.choice.Of(type).chosen = true;
            selection.named[Slot(type)] = true;
        }
    } else {
        // By default every memory the chip has is chosen, skipping those erase cannot handle, but
        // none is marked named, so FitToImage may drop them quietly.
        for (MemoryType type : kMemoryOrder)
            if (GetChipMemoryCells(device, type) != 0 && (mode != ChooserMode::Erase || IsErasable(device, type)))
                selection.choice.Of(type).chosen = true;
        if (!selection.choice.code.chosen && !selection.choice.data.chosen && !selection.choice.special.chosen)
            return Failure(kExitNotSupported, name + (mode == ChooserMode::Erase ? " has no memory that can be erased"
                                                                                 : " has no memory"));
    }

    // Every chosen range is given last set to its final cell, so a 1024-cell memory gets last
    // 1023.
    for (MemoryType type : kMemoryOrder) {
        MemoryRange& range = selection.choice.Of(type);
        if (range.chosen) range.last = GetChipMemoryCells(device, type) - 1;
    }

    // --range with any mode other than Ranges is refused, even when its values would be valid.
    if (!ranges.empty() && mode != ChooserMode::Ranges)
        return Failure(kExitUsage, "--range is only for read, write and verify");
    // Records which memories a --range already narrowed, so each can be named only once.
    bool ranged[3] = {false, false, false};
    for (const std::string& text : ranges) {
        const std::optional<RangeArgument> argument = ParseRangeArgument(text);
        if (!argument)
            return Failure(kExitUsage, "--range " + text +
                                           ": expected MEMORY:FROM-TO, e.g. code:0x0-0x3FF (hexadecimal with 0x, "
                                           "or decimal)");
        const MemoryType type = argument->type;
        const char* key = MemoryKey(type);
        const std::uint32_t cells = GetChipMemoryCells(device, type);
        if (cells == 0) return Failure(kExitUsage, "--range " + text + ": " + name + " has no " + key + " memory");
        if (ranged[Slot(type)]) return Failure(kExitUsage, "--range names the " + std::string(key) + " memory twice");
        MemoryRange& range = selection.choice.Of(type);
        // A range cannot add a memory: it must already be chosen, by default or by --memory.
        if (!range.chosen)
            return Failure(kExitUsage, "--range " + text + ": the " + key + " memory is not chosen by --memory");
        if (argument->first > argument->last)
            return Failure(kExitUsage, "--range " + text + ": FROM is past TO");
        // The checks run in this order: known memory, named once, chosen, FROM not past TO, TO
        // inside the memory. For example, code:0x0-0x400 on a 1024-word Code memory fails naming
        // words 0x0-0x3FF.
        if (argument->last >= cells)
            return Failure(kExitUsage, "--range " + text + ": the " + key + " memory of " + name + " has " +
                                           UnitName(type) + " 0x0-" + Hex(cells - 1));
        ranged[Slot(type)] = true;
        // A range marks its memory as named even when the memory came by default, so FitToImage
        // treats a missing part of it as a file error.
        selection.named[Slot(type)] = true;
        range.first = argument->first;
        range.last = argument->last;
    }
    return selection;
}

// Compares each chosen range with the image's memory, converting its byte size to cells, which
// halves it for word memories.
void FitToImage(MemorySelection& selection, const CHexDoc& image, const std::string& fileName) {
    bool any = false;
    for (MemoryType type : kMemoryOrder) {
        MemoryRange& range = selection.choice.Of(type);
        if (!range.chosen) continue;
        const std::uint32_t size = image.Memory(type).Size();
        const std::uint32_t cells = HoldsWords(type) ? size / 2 : size;
        // A range that starts beyond the image is fatal for a named memory and is dropped for a
        // default one. One that starts inside but runs past is cut to the last cell: Code 0-0x3FF
        // on an image of 0x200 bytes becomes 0-0xFF.
        if (range.first >= cells) {
            if (selection.IsNamed(type)) {
                selection.exitCode = kExitFile;
                selection.error = fileName + " holds no " + MemoryKey(type) + " memory at " + UnitName(type) + " " +
                                  Hex(range.first) + "-" + Hex(range.last);
                return;
            }
            range.chosen = false;
            continue;
        }
        if (range.last >= cells) range.last = cells - 1;
        any = true;
    }
    // Also fails when no chosen range is left, whether all were dropped or none was chosen.
    if (!any) {
        selection.exitCode = kExitFile;
        selection.error = fileName + " holds none of the chosen memories";
    }
}

// Walks the memories in order and returns nullopt on reaching a second named one. The result is
// the single memory named by --memory or --range, and nullopt when there is none.
std::optional<MemoryType> OnlyNamedMemory(const MemorySelection& selection) {
    std::optional<MemoryType> only;
    for (MemoryType type : kMemoryOrder) {
        if (!selection.IsNamed(type)) continue;
        if (only) return std::nullopt;
        only = type;
    }
    return only;
}

std::string TakeBinaryAs(CHexDoc& image, MemoryType type, std::string_view device, const std::string& fileName) {
    // The file's bytes are moved out of Data and Data is freed first, so afterwards the image's
    // Data memory is empty on every return path.
    ImageMemory held = std::move(image.Data());
    image.Data().Free();
    // A word memory needs an even byte count, so a 1023-byte file cannot be taken as Code.
    if (HoldsWords(type) && held.Size() % 2 != 0)
        return fileName + " holds " + std::to_string(held.Size()) + " bytes, an odd number, but the " +
               (type == MemoryType::Code ? "Code" : "Special") + " memory of " + std::string(device) +
               " holds words of 2 bytes";
    // On success the bytes become the chosen memory and the image gets the device;
    // ImageOverflowText then reports when the data is longer than the device holds, and an empty
    // string means no problem.
    image.Memory(type) = std::move(held);
    image.SetDevice(FindChip(device));
    return ImageOverflowText(image, device, fileName).value_or(std::string());
}

std::optional<std::string> WideWordsText(const CHexDoc& image, std::string_view device) {
    // Describes the words FindWideWords counts, giving the first one's address and value as four
    // lowercase hex digits, with singular or plural wording by count.
    const code::WideWords wide = code::FindWideWords(image);
    if (wide.count == 0) return std::nullopt;
    char first[64];
    std::snprintf(first, sizeof first, "0x%04x (0x%04x)", wide.firstAddress, wide.firstWord);
    return std::to_string(wide.count) + (wide.count == 1 ? " word is" : " words are") + " wider than the " +
           std::to_string(GetChipWordBits(device)) + "-bit core, the first at " + first;
}

std::optional<std::string> WideBinaryWordsText(const CHexDoc& image, std::string_view device,
                                               const std::string& fileName) {
    // Same text, prefixed by the file name and followed by the hint that a file written low byte
    // first looks this way.
    const std::optional<std::string> wide = WideWordsText(image, device);
    if (!wide) return std::nullopt;
    return fileName + ": " + *wide + "; no chip holds them, and a file written low byte first looks so (--memory "
           "takes each word high byte first)";
}

}  // namespace korvane::tools
