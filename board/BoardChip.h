#pragma once

#include "catalogue/MemoryTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::board {

// One memory of a programming mode: how many cells it has (0: the mode has none),
// the value of an erased cell, and whether a cell is a byte or a 16-bit word.
struct MemoryLayout {
    std::uint32_t cells = 0;
    std::uint16_t blank = kBlankDataByte;
    std::uint8_t cellBytes = 1;
};

// The memories the board offers for one programming mode, each sized for the largest
// chip of that mode in the device table.
struct ModeLayout {
    std::uint8_t mode = 0;
    bool oneTimeProgrammable = false;  // writes only clear bits; Code and Special cannot be erased
    MemoryLayout code;
    MemoryLayout data;
    MemoryLayout special;

    // Null for a memory type that is not Data, Code or Special.
    const MemoryLayout* Memory(std::uint8_t memoryType) const;
};

// Every programming mode of the device table, in ascending order.
std::span<const ModeLayout> ModeLayouts();
// Null for a value that no device row uses as its programming mode.
const ModeLayout* FindModeLayout(std::uint8_t mode);

// The board's firmware image: Code words addressed from 0, 16 KB in all.
inline constexpr std::uint32_t kFirmwareWords = 8192;
// The image the board holds until it is upgraded.
std::uint16_t BuiltInFirmwareWord(std::uint32_t address);

// The chip in the socket (every mode's memories, kept apart so that switching the device
// type loses nothing) and the board's firmware image.
class BoardChip {
public:
    BoardChip();  // every memory erased, the built-in firmware

    // The cells of one memory of one mode; null when the mode or the memory does not exist.
    std::vector<std::uint16_t>* Cells(std::uint8_t mode, std::uint8_t memoryType);
    const std::vector<std::uint16_t>* Cells(std::uint8_t mode, std::uint8_t memoryType) const;

    std::vector<std::uint16_t>& Firmware() { return firmware_; }
    const std::vector<std::uint16_t>& Firmware() const { return firmware_; }
    // The firmware image as bytes: word w low byte at 2w, high byte at 2w + 1.
    std::vector<std::uint8_t> FirmwareBytes() const;

    // Text form of the state file; see board/README.md.
    std::string Serialize() const;
    // Replaces this chip with the text's contents; false with a message when the text is not
    // a state file this version wrote (this chip is then unchanged).
    bool Parse(std::string_view text, std::string& error);

    bool operator==(const BoardChip&) const = default;

private:
    // Indexed like ModeLayouts(): code, data, special per mode.
    std::vector<std::vector<std::uint16_t>> memories_;
    std::vector<std::uint16_t> firmware_;
};

// Far above the state of a chip with every cell of every mode written.
inline constexpr std::uint64_t kMaxBoardStateSize = std::uint64_t{64} << 20;

// A missing file leaves the chip as it is and succeeds; an unreadable or corrupt file fails,
// and so does anything but a regular file of at most kMaxBoardStateSize bytes (unread).
bool LoadBoardState(const std::string& path, BoardChip& chip, std::string& error);
// Writes a temporary file beside the target and renames it over the target.
bool SaveBoardState(const std::string& path, const BoardChip& chip, std::string& error);

}  // namespace korvane::board
