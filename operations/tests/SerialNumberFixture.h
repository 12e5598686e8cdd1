/*
 * Helpers shared by the serial-number tests. Batch builds a setting whose place starts at Data
 * address 0. Reload reads a batch file back and fails the calling test with the loader's error if
 * it cannot.
 */
#pragma once

#include "operations/SerialNumber.h"
#include "operations/SerialNumberBatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korvane::testing {

// A batch of two-byte little-endian numbers in Data from next on.
inline SerialNumberSetting Batch(std::uint32_t next, std::uint32_t step = 1, std::uint32_t size = 2) {
    SerialNumberSetting setting;
    setting.place = SerialPlace{MemoryType::Data, 0, size, SerialPlace::Order::Little, step};
    setting.next = next;
    return setting;
}

inline SerialNumberSetting Reload(const std::filesystem::path& file) {
    SerialNumberSetting setting;
    std::string error;
    // A failed load is reported with its error text, and the function still returns whatever
    // setting holds.
    EXPECT_TRUE(LoadSerialNumberFile(file, setting, error)) << error;
    return setting;
}

}  // namespace korvane::testing
