#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

// The File menu's recent files: newest first, each path once, at most eight.
class CRecentFileList {
public:
    static constexpr std::size_t kMaxFiles = 8;

    explicit CRecentFileList(std::vector<std::string> files = {});

    void Add(const std::string& path);     // to the front
    void Remove(const std::string& path);  // a file that could not be opened again
    const std::vector<std::string>& Files() const { return files_; }

private:
    std::vector<std::string> files_;
};

}  // namespace korvane
