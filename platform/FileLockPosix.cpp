/*
 * Implements FileLock on POSIX with an open descriptor and a non-blocking flock; the descriptor in
 * handle_ is the lock, and closing it releases the lock.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane::platform {

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
    // Closing the descriptor drops the flock; -1 marks that no lock is held.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

FileLock::Result FileLock::Acquire(const std::filesystem::path& file, std::string& error) {
    // O_CREAT makes the file if it is missing, and O_CLOEXEC keeps the descriptor out of child
    // programs.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return Result::Failed;
    }
    // A flock lock belongs to the open descriptor, so even this process's own earlier lock on the
    // same file makes the call fail; every flock failure is reported as Busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Result::Busy;
    }
    // The old lock is released only after the new one is taken, so a failed Acquire leaves the
    // earlier lock in place.
    Release();
    handle_ = fd;
    return Result::Locked;
}

}  // namespace korvane::platform
