/*
 * Lists serial device paths by scanning a device folder for USB adapter names and the by-id folder
 * for every entry, then sorts them so that the list comes out in a stable order.
 */
#include "link/SerialDevices.h"

#include <algorithm>
#include <system_error>

namespace korvane {
namespace {

void AddMatching(const std::filesystem::path& folder, const std::vector<std::string>& prefixes,
                 std::vector<std::string>& found) {
    std::error_code error;
    // A missing or unreadable folder sets error and yields the end iterator, so it adds nothing
    // and throws nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool wanted = prefixes.empty() || std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                                return name.starts_with(prefix);
                            });
        if (wanted) found.push_back(entry.path().string());
    }
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::filesystem::path& devRoot) {
    std::vector<std::string> found;
    AddMatching(devRoot, {"ttyUSB", "ttyACM"}, found);
    AddMatching(devRoot / "serial" / "by-id", {}, found);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace korvane
