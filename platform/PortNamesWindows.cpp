#include "platform/PortNames.h"

#include <algorithm>
#include <charconv>

namespace korvane::platform {
namespace {

// COM1 to COM256, the names Windows gives serial ports, in any case as Windows takes them.
bool IsWindowsComName(std::string_view name) {
    if (name.size() < 4) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M' || name[3] == '0') return false;
    unsigned number = 0;
    const auto [last, error] = std::from_chars(name.data() + 3, name.data() + name.size(), number);
    return error == std::errc{} && last == name.data() + name.size() && number >= 1 && number <= 256;
}

}  // namespace

// The port opens under its own name; nothing to map.
std::string DefaultPortDevice(std::string_view portName) { return std::string(portName); }

bool IsDeviceName(std::string_view name) { return IsWindowsComName(name) || name.starts_with("\\\\.\\"); }

}  // namespace korvane::platform
