#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace korvane::tools {

// The text of a JSON result. File and port names, file lines and messages are the bytes the
// system gave us and need not be UTF-8: a byte that is not becomes U+FFFD rather than
// aborting the run.
inline std::string JsonText(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvane::tools
