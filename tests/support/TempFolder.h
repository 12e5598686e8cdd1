/*
 * Gives the running test its own folder under the system temp directory, named from the process
 * id, the test suite and the test's name. The folder is emptied on construction and removed with
 * its contents on destruction. Write and Read move whole files in binary mode, and copying is
 * deleted so only one object ever removes the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace korvane::testing {

// A fresh folder for the running test, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        // Needs a test in progress, because the folder's name is built from its suite and name.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("korvane-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "." + test->name());
        // Leftovers from an earlier run with the same process id and test are cleared first, so
        // each test starts empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    std::filesystem::path Write(const std::string& name, const std::string& content) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream stream(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), {}};
    }

private:
    std::filesystem::path path_;
};

}  // namespace korvane::testing
