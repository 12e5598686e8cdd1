#pragma once

#include <filesystem>
#include <string>

namespace korvane::testing {

// What the C library says when a folder is opened as a file: Windows refuses the open itself.
inline constexpr const char* kOpenFolderError = "Permission denied";

// A serial port name that opens nothing: a COM port no system has.
inline std::string MissingPortName(const std::filesystem::path&) { return "COM250"; }

}  // namespace korvane::testing
