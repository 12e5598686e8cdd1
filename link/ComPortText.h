#pragma once

#include "link/ComPort.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// The settings string of CComPort::Configure, read the same way on every system.
struct ParsedPortSettings {
    PortSettings settings;
    std::string devicePath;  // empty: the port goes by its COM name
};

// Fills parsed from "COM3: baud=19200 parity=N data=8 stop=1" or the same with a device name
// of the system in place of the COM name; 0, or 1063/1064/1065 for what it cannot read.
std::uint32_t ParsePortSettings(std::string_view text, ParsedPortSettings& parsed);

}  // namespace korvane
