#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvane {

// A folder of the test's own for the files it loads and saves.
class DocumentFileTest : public ::testing::Test {
protected:
    std::filesystem::path PathOf(const std::string& name) const { return folder_ / name; }
    void WriteFile(const std::filesystem::path& path, const std::string& content) const {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::filesystem::path& path) { return testing::TempFolder::Read(path); }

    testing::TempFolder folder_;
};

}  // namespace korvane
