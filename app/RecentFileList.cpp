/*
 * Keeps the recent paths newest first, each once, trimmed to kMaxFiles.
 */
#include "app/RecentFileList.h"

#include <algorithm>

namespace korvane {

// Walking backwards leaves the first given path at the front.
CRecentFileList::CRecentFileList(std::vector<std::string> files) {
    for (auto it = files.rbegin(); it != files.rend(); ++it) Add(*it);
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) return;
    Remove(path);
    files_.insert(files_.begin(), path);
    if (files_.size() > kMaxFiles) files_.resize(kMaxFiles);
}

void CRecentFileList::Remove(const std::string& path) { std::erase(files_, path); }

}  // namespace korvane
