#pragma once

#include <filesystem>

namespace korvane {

// Where the help page lives relative to the folder of the installed executable
// (bin/ -> share/korvane/help/); set by the build from its install folders.
std::filesystem::path InstalledHelpFolderFromExecutable();

// The help page: help/index.html beside the executable (the build folder), else the
// installed copy in the share folder next to bin/. Empty when neither is a file.
std::filesystem::path FindHelpPage(const std::filesystem::path& executableDir);

}  // namespace korvane
