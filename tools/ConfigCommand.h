#pragma once

#include "tools/ToolCommands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::tools {

struct ConfigRequest {
    std::string chip;
    std::filesystem::path file;
    std::vector<int> clicks;  // control ids, clicked in order
    bool ok = false;          // build the word and store it in the image
    std::optional<std::filesystem::path> output;  // save the image there
    bool json = false;
    bool assumeYes = false;
};

// Opens the configuration-word editor of the image's device as the program would, shows its
// state, applies the clicks, and with ok stores the word.
int RunConfigEditor(const Console& console, const ConfigRequest& request);

}  // namespace korvane::tools
