#pragma once

#include <string>

namespace korvane {

// Where the system shows its devices and processes; tests point these at folders of their own.
struct SystemFolders {
    std::string dev = "/dev";
    std::string proc = "/proc";
};

// Why the device at path could not be opened (error is the open's errno), in words that say
// what to do: a missing device lists the serial devices that do exist, a refused one names
// its group and how to join it, a busy one names the programs that hold it. ENOTTY (it opened,
// but is no terminal) says what the path is instead.
std::string ExplainOpenFailure(const std::string& path, int error, const SystemFolders& folders = {});

}  // namespace korvane
