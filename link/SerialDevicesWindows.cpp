#include "link/SerialDevices.h"

#include "platform/WindowsText.h"

#include <algorithm>
#include <charconv>

#include <windows.h>

namespace korvane {
namespace {

// The number of a COMn name, 0 for any other name.
unsigned ComNumber(const std::string& name) {
    if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
    unsigned number = 0;
    const auto [last, error] = std::from_chars(name.data() + 3, name.data() + name.size(), number);
    return error == std::errc{} && last == name.data() + name.size() ? number : 0;
}

}  // namespace

// The system's list of device names holds the serial ports as COM1 ... COM256; the folder
// is Linux's and means nothing here.
std::vector<std::string> ListSerialDevices(const std::filesystem::path&) {
    std::vector<wchar_t> names(64 * 1024);
    DWORD length = 0;
    while ((length = ::QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()))) == 0 &&
           ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && names.size() < 4 * 1024 * 1024)
        names.resize(names.size() * 2);
    std::vector<std::string> found;
    for (const wchar_t* name = names.data(); length != 0 && *name != L'\0'; name += std::wcslen(name) + 1) {
        std::string text = platform::Narrow(name);
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        if (const unsigned number = ComNumber(text); number >= 1 && number <= 256) found.push_back(text);
    }
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return ComNumber(a) < ComNumber(b); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace korvane
