#include "platform/Settings.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return ".";
}

}  // namespace

std::filesystem::path UserSettingsFile() {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
        base = config;
    else
        base = HomeFolder() / ".config";
    return base / "Tovak" / "Korvane.conf";
}

SettingsValues ReadUserSettings() { return ReadIniSettings(UserSettingsFile()); }

}  // namespace korvane::platform
