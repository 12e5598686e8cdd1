/*
 * Moves text between the Windows API's wide strings and the program's UTF-8. It copies code units
 * to and from char16_t and uses the Utf16 converters for the conversion itself. It also turns
 * system error codes into text.
 */
#include "platform/WindowsText.h"

#include "platform/Utf16.h"

#include <windows.h>

namespace korvane::platform {

// Makes the element-wise copies between std::wstring and std::u16string lossless.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring Widen(std::string_view utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(std::wstring_view utf16) {
    return Utf16ToUtf8(std::u16string(utf16.begin(), utf16.end()));
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FormatMessageW allocates the buffer, and LocalFree releases it below. A zero length means
    // the system had no text for the code.
    std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) ::LocalFree(buffer);
    // Cuts trailing line ends, spaces and full stops, so a text ending in ".\r\n" loses all three
    // characters.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    // Without a system text, the code is shown by number, for example "system error 5".
    if (text.empty()) return "system error " + std::to_string(code);
    return Narrow(text);
}

}  // namespace korvane::platform
