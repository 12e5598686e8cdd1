#pragma once

namespace korvane::testing {

// pclose() and system() give the program's exit code as it is on Windows.
inline int ExitCodeOf(int status) { return status; }

}  // namespace korvane::testing
