#pragma once

#include <filesystem>
#include <string>

namespace korvane::testing {

// A serial port name that opens nothing: a device path in the test's folder.
inline std::string MissingPortName(const std::filesystem::path& folder) { return (folder / "no-such-tty").string(); }

}  // namespace korvane::testing
