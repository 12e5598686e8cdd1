#pragma once

#include "catalogue/DeviceTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace korvane::testing {

// The device table's row of a device a test names. A name in no row ends the test program:
// every step after it would test nothing.
inline const CHIPINFO& Chip(std::string_view name) {
    const CHIPINFO* chip = FindChip(name);
    if (!chip) {
        std::fprintf(stderr, "no device %s in the table\n", std::string(name).c_str());
        std::abort();
    }
    return *chip;
}

}  // namespace korvane::testing
