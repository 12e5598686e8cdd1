/*
 * Reads a small regular file on Windows: a folder is refused by its status before opening, then
 * the open handle's type rules out pipes and character devices, its size is checked, and it is
 * read in 64 KiB pieces until a read returns nothing. FileHandle closes the handle on every
 * return; text is set only on Ok.
 */
#include "platform/SmallFile.h"

#include "platform/FilePath.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace korvane::platform {
namespace {

// Owns one handle and closes it unless it is INVALID_HANDLE_VALUE; it cannot be copied, so the
// handle closes once.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

std::string OsError(const std::string& path, DWORD code) { return path + ": " + SystemErrorText(code); }

}  // namespace

SmallFileStatus ReadSmallFile(const std::string& path, std::uint64_t maxBytes, std::string& text, std::string& error) {
    const std::filesystem::path name = PathFromUtf8(path);
    std::error_code statusError;
    // CreateFileW does not open a folder without backup semantics, so a folder is caught here to
    // report it as NotRegular; a status error just falls through to the open.
    const std::filesystem::file_type type = std::filesystem::status(name, statusError).type();
    if (type == std::filesystem::file_type::directory) {
        error = NotRegularFile(path, type);
        return SmallFileStatus::NotRegular;
    }
    // Sharing read, write and delete lets other programs keep the file open or change it while it
    // is read.
    const FileHandle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A missing file and a missing folder on its path both count as Missing, with error left
        // as it was.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return SmallFileStatus::Missing;
        error = OsError(path, code);
        return SmallFileStatus::Failed;
    }
    // A console, a serial port or a pipe opens like a file: refused before anything is read.
    switch (::GetFileType(file.Get())) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE:
        error = NotRegularFile(path, std::filesystem::file_type::fifo);
        return SmallFileStatus::NotRegular;
    case FILE_TYPE_CHAR:
        error = NotRegularFile(path, std::filesystem::file_type::character);
        return SmallFileStatus::NotRegular;
    default:
        error = NotRegularFile(path, std::filesystem::file_type::unknown);
        return SmallFileStatus::NotRegular;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) {
        error = OsError(path, ::GetLastError());
        return SmallFileStatus::Failed;
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        error = FileTooLarge(path, maxBytes);
        return SmallFileStatus::TooLarge;
    }

    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr)) {
            error = OsError(path, ::GetLastError());
            return SmallFileStatus::Failed;
        }
        if (n == 0) break;
        // Checked again while reading, since the file can grow after its size was taken.
        if (content.size() + n > maxBytes) {
            error = FileTooLarge(path, maxBytes);
            return SmallFileStatus::TooLarge;
        }
        content.append(buffer, n);
    }
    text = std::move(content);
    return SmallFileStatus::Ok;
}

}  // namespace korvane::platform
