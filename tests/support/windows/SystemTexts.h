#pragma once

#include <filesystem>
#include <string>

namespace korvane::testing {

// A serial port name that opens nothing: a COM port no system has.
inline std::string MissingPortName(const std::filesystem::path&) { return "COM250"; }

}  // namespace korvane::testing
