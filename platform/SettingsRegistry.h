#pragma once

#include "platform/Settings.h"

#include <string>

namespace korvane::platform {

// Windows only: the values under HKEY_CURRENT_USER\<subkey> as Qt's native format lays them out.
// The program reads "Software\Tovak\Korvane"; tests read a key of their own.
SettingsValues ReadRegistrySettings(const std::wstring& subkey);

}  // namespace korvane::platform
