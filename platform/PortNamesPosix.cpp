/*
 * Maps Windows-style port names to Linux serial devices and tells device paths from other names.
 */
#include "platform/PortNames.h"

#include <algorithm>
#include <charconv>

namespace korvane::platform {

std::string DefaultPortDevice(std::string_view portName) {
    unsigned number = 0;
    const char* digits = portName.data() + std::min<std::size_t>(3, portName.size());
    const char* end = portName.data() + portName.size();
    const auto [last, error] = std::from_chars(digits, end, number);
    // COM3 and COM03 give /dev/ttyS2; COM, COM0, com3, COM3x and a number too large for unsigned
    // stay unchanged.
    if (portName.starts_with("COM") && digits != end && error == std::errc{} && last == end && number >= 1)
        return "/dev/ttyS" + std::to_string(number - 1);
    return std::string(portName);
}

bool IsDeviceName(std::string_view name) { return name.starts_with('/'); }

}  // namespace korvane::platform
