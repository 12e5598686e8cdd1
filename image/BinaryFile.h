#pragma once

#include "image/FileResult.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// A binary image holds at most this many bytes; longer files are cut after a question.
inline constexpr std::uint64_t kMaxBinaryImageSize = 0x10000;

// Loads the file as a Data-only image of the file's length. The device name is kept.
FileResult ReadBinaryFile(CHexDoc& doc, const std::filesystem::path& path, Prompter& prompter);

// The memory a binary file of the image holds: Code, else Data, else Special; nothing when
// the image has none.
std::optional<MemoryType> BinaryFileMemory(const CHexDoc& doc);

// The bytes a binary file of the image holds: its BinaryFileMemory, unchanged. Asks before
// leaving other memories out; Refused when the user says No.
FileResult WriteBinaryImage(const CHexDoc& doc, std::string& bytes, Prompter& prompter);

}  // namespace korvane
