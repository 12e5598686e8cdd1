#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::platform {

// Reads the program's settings as the window's settings store writes them, without Qt: the
// INI file on Linux, the per-user registry key on Windows. Read-only; nothing here writes.
class SettingsReader {
public:
    virtual ~SettingsReader() = default;

    // A string value of a section, or nothing when the key is absent or not a string.
    virtual std::optional<std::string> Value(const std::string& section, const std::string& key) const = 0;
    // Every string value of a section, in the order the store keeps them.
    virtual std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const = 0;
};

}  // namespace korvane::platform
