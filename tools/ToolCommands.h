#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::tools {

// The exit codes of korvanectl; scripts rely on them.
enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 1,         // bad arguments, unknown device or manufacturer
    kExitFile = 2,          // a file could not be loaded or saved, or a question was not confirmed
    kExitNotSupported = 3,  // the device has no such feature (checksum rule, erase, blank check)
    kExitPort = 4,          // the port could not be opened or prepared
    kExitBoard = 5,         // a board command failed (no reply, error reply, refused device type...)
    kExitMismatch = 6,      // verify found cells that differ from the file
    kExitNotBlank = 7,      // blank check found cells that are not erased
    kExitCancelled = 8,     // stopped by Ctrl+C
};

// Where a command writes: results to out, "korvanectl: ..." lines to err.
struct Console {
    std::ostream& out;
    std::ostream& err;
};

// A message of the program on one line: its line breaks become ". ", or a space after a
// sentence that already ends ("...device\nThis feature..." reads "...device. This feature...").
std::string OneLine(std::string_view message);

int ListDevices(const Console& console, const std::optional<std::string>& manufacturer, bool json);
// memory (--memory): the memory of the device a binary file holds, read or written high byte
// first per word; without it a binary file read is a Data memory of its own length, and one
// written holds Code, else Data, else Special.
int DumpImage(const Console& console, const std::string& chip, const std::filesystem::path& file,
              bool json, bool assumeYes, const std::optional<std::string>& memory = std::nullopt);
// Writing HEX for the device refuses an image with a memory longer than the device's.
int ConvertImage(const Console& console, const std::string& chip, const std::filesystem::path& input,
                 const std::filesystem::path& output, bool assumeYes,
                 const std::optional<std::string>& memory = std::nullopt);
// How disasm prints the Code memory.
enum class DisasmFormat : std::uint8_t { Listing, Json, Asm };
int DisassembleImage(const Console& console, const std::string& chip, const std::filesystem::path& file,
                     DisasmFormat format, bool assumeYes);
int ShowChecksum(const Console& console, const std::string& chip, const std::filesystem::path& file);

}  // namespace korvane::tools
