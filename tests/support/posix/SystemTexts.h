#pragma once

namespace korvane::testing {

// What the C library says when a folder is opened as a file.
inline constexpr const char* kOpenFolderError = "Is a directory";

}  // namespace korvane::testing
