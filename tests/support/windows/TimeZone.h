#pragma once

#include <cstdlib>
#include <ctime>

namespace korvane::testing {

// Local time from now on is UTC, whatever the machine's zone.
inline void UseUtcAsLocalTime() {
    ::_putenv_s("TZ", "UTC");
    ::_tzset();
}

}  // namespace korvane::testing
