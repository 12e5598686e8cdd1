#pragma once

#include <sys/wait.h>

namespace korvane::testing {

// The exit code in a status from pclose() or system(); -1 when a signal ended the program.
inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace korvane::testing
