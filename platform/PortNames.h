#pragma once

#include <string>
#include <string_view>

namespace korvane::platform {

// The device a port name opens when the settings map it to nothing: on Linux COMn (n >= 1) is
// /dev/ttyS(n-1), on Windows COMn is the system's own name of the port. Any other name stays
// as it is.
std::string DefaultPortDevice(std::string_view portName);

// Whether a name is one the system opens as a serial device: an absolute path on Linux; on
// Windows COMn (1..256) or a \\.\ device name.
bool IsDeviceName(std::string_view name);

}  // namespace korvane::platform
