#pragma once

namespace korvane::testing {

// What the C library says when a folder is opened as a file: Windows refuses the open itself.
inline constexpr const char* kOpenFolderError = "Permission denied";

}  // namespace korvane::testing
