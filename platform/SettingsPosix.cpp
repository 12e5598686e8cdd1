/*
 * Finds the per-user INI file from XDG_CONFIG_HOME or the home folder and reads it with the INI
 * reader.
 */
#include "platform/Settings.h"

#include "platform/System.h"

#include <cstdlib>

namespace korvane::platform {

std::filesystem::path UserSettingsFile() {
    std::filesystem::path base;
    // An empty XDG_CONFIG_HOME counts as unset.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
        base = config;
    else
        base = HomeFolder() / ".config";
    return base / "Tovak" / "Korvane.conf";
}

SettingsValues ReadUserSettings() { return ReadIniSettings(UserSettingsFile()); }

}  // namespace korvane::platform
