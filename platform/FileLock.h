#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvane::platform {

// An exclusive lock on a file, made if missing, held until Release or the end of the object:
// flock() on Linux, LockFileEx on Windows. Another program (or another lock object in this
// one) cannot take it meanwhile; the lock dies with the program that holds it.
class FileLock {
public:
    enum class Result { Locked, Busy, Failed };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Does not wait: Busy when someone else holds it; Failed (error tells why) when the file
    // cannot be made or opened. A lock held before is released once the new one is taken.
    Result Acquire(const std::filesystem::path& file, std::string& error);
    void Release();

private:
    std::intptr_t handle_ = -1;
};

}  // namespace korvane::platform
