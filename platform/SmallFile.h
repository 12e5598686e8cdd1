#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvane::platform {

// What kind of file a type names, for messages: "a regular file", "a FIFO", "a folder", ...
std::string FileKindName(std::filesystem::file_type type);

// The small text files the programs keep (a serial-number batch, the simulator's chip) are
// regular files. Empty when the path is one, through symbolic links, or does not exist yet;
// otherwise why it cannot be used ("/dev/zero is a character device, not a regular file").
// Checked before anything is created beside it or read from it.
std::string CheckSmallFilePath(const std::string& path);

// Failed: the file could not be opened or read; NotRegular: a device, a FIFO or a folder.
enum class SmallFileStatus { Ok, Missing, Failed, NotRegular, TooLarge };

// Reads a whole small file that must be a regular file of at most maxBytes bytes. A device,
// a FIFO or a folder is refused without reading it or waiting for a writer, and a file that
// grows past the limit stops the read there. On any failure, error says why, naming the path.
SmallFileStatus ReadSmallFile(const std::string& path, std::uint64_t maxBytes, std::string& text, std::string& error);

// For the per-system readers.
std::string NotRegularFile(const std::string& path, std::filesystem::file_type type);
std::string FileTooLarge(const std::string& path, std::uint64_t maxBytes);

}  // namespace korvane::platform
