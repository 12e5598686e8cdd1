#pragma once

#include <cstdlib>
#include <ctime>

namespace korvane::testing {

// Local time from now on is UTC, whatever the machine's zone.
inline void UseUtcAsLocalTime() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

}  // namespace korvane::testing
