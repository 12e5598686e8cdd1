#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>

namespace korvane::platform {

// The user's home folder: $HOME, else the account's own folder (Linux); %USERPROFILE% (Windows).
std::filesystem::path HomeFolder();

// Where a program keeps the user's state between runs: $XDG_STATE_HOME, else ~/.local/state
// (Linux); the user's local application data folder (Windows).
std::filesystem::path UserStateFolder();

// This machine's name; empty when it has none.
std::string MachineName();

// The time in the local time zone; false when the system cannot give it.
bool LocalTime(std::time_t when, std::tm& local);

// The whole content of a regular file of at most `limit` bytes. A link, a folder, a FIFO or a
// device is refused without being waited on; a failure says why in `error`.
struct FileContent {
    bool ok = false;
    std::string content;
    std::string error;
};
FileContent ReadRegularFile(const std::filesystem::path& file, std::size_t limit);

}  // namespace korvane::platform
