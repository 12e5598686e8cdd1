#pragma once

#include "image/FileResult.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"

#include <filesystem>
#include <string_view>

namespace korvane {

// A file is Intel HEX when the text after the last '.' of its name is "hex" in any case;
// every other file is a raw binary image.
bool IsHexFileName(const std::filesystem::path& path);

// Loads the file into the image by the extension rule. A HEX file is laid out for the device,
// which it needs (refused without one); a binary file takes no device.
FileResult LoadDocument(CHexDoc& doc, const std::filesystem::path& path, const CHIPINFO* device,
                        Prompter& prompter);

// Saves the image by the extension rule, a HEX file in the layout of the image's own device.
// The file is replaced only once the new content is complete on disk: a refused or failed save
// leaves it as it was. A successful save clears the views' change flags.
FileResult SaveDocument(CHexDoc& doc, const std::filesystem::path& path, Prompter& prompter);

// Replaces the file's content atomically and durably (write a temporary file beside it, flush
// it, rename it, flush the folder).
// Symbolic links are followed: their final target is replaced (or created) and the links
// stay. A device or FIFO is written in place.
FileResult ReplaceFileContent(const std::filesystem::path& path, std::string_view content);

}  // namespace korvane
