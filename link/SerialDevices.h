#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

// The serial devices present on the system, as the user knows them: USB serial adapters
// (/dev/ttyUSB*, /dev/ttyACM*) and their stable names under /dev/serial/by-id, sorted.
std::vector<std::string> ListSerialDevices(const std::filesystem::path& devRoot = "/dev");

}  // namespace korvane
