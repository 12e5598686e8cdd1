#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace korvane::platform {

// A folder with a ten-byte file and a subfolder; the per-system tests add their special files.
class SmallFileTest : public ::testing::Test {
protected:
    SmallFileTest() {
        folder_.Write("ten", "0123456789");
        std::filesystem::create_directory(folder_ / "folder");
    }
    std::string In(const char* name) const { return (folder_ / name).string(); }

    testing::TempFolder folder_;
};

}  // namespace korvane::platform
