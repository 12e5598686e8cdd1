#pragma once

// Windows only: the wide strings of the Windows API and its error texts.

#include <string>
#include <string_view>

namespace korvane::platform {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's words for a GetLastError() code, without the trailing full stop and line end.
std::string SystemErrorText(unsigned long code);

}  // namespace korvane::platform
