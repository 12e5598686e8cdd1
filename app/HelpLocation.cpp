#include "app/HelpLocation.h"

#include <system_error>

namespace korvane {

std::filesystem::path InstalledHelpFolderFromExecutable() {
    return KORVANE_INSTALLED_HELP_FROM_BIN;
}

std::filesystem::path FindHelpPage(const std::filesystem::path& executableDir) {
    if (executableDir.empty()) return {};
    const std::filesystem::path candidates[] = {
        executableDir / "help" / "index.html",
        executableDir / InstalledHelpFolderFromExecutable() / "index.html",
    };
    for (const auto& page : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(page, error)) return page.lexically_normal();
    }
    return {};
}

}  // namespace korvane
