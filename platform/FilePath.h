#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::platform {

// The program holds text, file names among it, as UTF-8. A path made from a std::string takes
// the bytes in the system's narrow encoding, which on Windows is not UTF-8: names go through
// these two instead wherever text becomes a path and back.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace korvane::platform
