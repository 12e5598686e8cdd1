#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform {

// The program's settings as the window's settings store writes them, read without Qt and never
// written. Keys are full names as the store uses them ("Ports/COM3", "Settings/CommPort"); a key
// outside any section has no slash. Only text values are kept: numbers written as text are
// text, binary and other typed values are left out.
class SettingsValues {
public:
    explicit SettingsValues(std::string location = {}, bool caseSensitive = true)
        : location_(std::move(location)), caseSensitive_(caseSensitive) {}

    // Where the values came from, for messages: a file's path or a registry key.
    const std::string& Location() const { return location_; }
    // Why the values could not be read, empty when they were (a missing store is no problem:
    // it holds nothing).
    const std::string& Problem() const { return problem_; }

    std::optional<std::string> Value(std::string_view key) const;
    // The values directly in a section ("Ports"), by their names within it.
    std::map<std::string, std::string> Section(std::string_view section) const;

    // For the readers.
    void Set(std::string key, std::string value);
    void Erase(std::string_view key);
    void SetProblem(std::string problem) { problem_ = std::move(problem); }

private:
    std::map<std::string, std::string> values_;
    std::string location_;
    std::string problem_;
    // The INI file matches names exactly, the registry in any case.
    bool caseSensitive_;
};

// A settings file is a few kilobytes; anything past this is not one, and is not read.
inline constexpr std::uint64_t kMaxSettingsFileSize = std::uint64_t{1} << 20;

// The INI file as QSettings writes it: sections, %-escaped names, quoted and \-escaped values,
// comments. The same on every system, so it can be tested everywhere. A file that is there but
// cannot be read (see SmallFile.h) holds nothing, and Problem names it with the reason.
SettingsValues ReadIniSettings(const std::filesystem::path& file);
SettingsValues ParseIniSettings(std::string_view text, std::string location = {});

// Why a port name such as COM3 cannot be turned into its device while the settings, whose
// "Ports" section maps it, cannot be read (problem as Problem() gives it).
std::string UnreadablePortsText(std::string_view port, std::string_view problem);

// The per-user settings: the INI file "$XDG_CONFIG_HOME/Tovak/Korvane.conf" (under ~/.config
// when XDG_CONFIG_HOME is unset or empty) on Linux, the registry key
// HKEY_CURRENT_USER\Software\Tovak\Korvane on Windows, a section being a subkey.
SettingsValues ReadUserSettings();

// Where the window keeps its settings file on Linux; on Windows there is no file.
std::filesystem::path UserSettingsFile();

}  // namespace korvane::platform
