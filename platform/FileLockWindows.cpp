/*
 * Implements FileLock on Windows by opening the file with full sharing and taking an exclusive,
 * non-waiting LockFileEx over the widest range; the handle is kept in handle_ as an integer, and
 * -1 means no lock is held. Release unlocks that same range and closes the handle.
 */
#include "platform/FileLock.h"

#include "platform/WindowsText.h"

#include <windows.h>

namespace korvane::platform {

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
    if (handle_ == -1) return;
    OVERLAPPED whole{};
    ::UnlockFileEx(AsHandle(handle_), 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(AsHandle(handle_));
    handle_ = -1;
}

FileLock::Result FileLock::Acquire(const std::filesystem::path& file, std::string& error) {
    // Shared open: the lock, not the open, keeps the others out, as flock does on Linux.
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(::GetLastError());
        return Result::Failed;
    }
    OVERLAPPED whole{};
    // The range starts at offset 0 and uses the largest length, so it covers the whole file
    // whatever its size; LOCKFILE_FAIL_IMMEDIATELY makes a held lock fail at once instead of
    // waiting.
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        // Only these two codes count as held by someone else; any other code is reported with its
        // system text.
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Result::Busy;
        error = SystemErrorText(code);
        return Result::Failed;
    }
    // As on POSIX, the earlier lock is released only once the new one is held.
    Release();
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return Result::Locked;
}

}  // namespace korvane::platform
