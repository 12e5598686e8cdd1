/*
 * Answers the same system questions for Windows. The folders come from %USERPROFILE% and the
 * shell's known folders, with fixed fallbacks. ReadRegularFile checks the opened handle's type and
 * attributes before it reads from that handle. Handle closes the file on every return path, and
 * SystemErrorText turns GetLastError codes into text.
 */
#include "platform/System.h"

#include "platform/WindowsText.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <iterator>

namespace korvane::platform {
namespace {

// Owns one file handle and closes it when destroyed, unless it is INVALID_HANDLE_VALUE, the value
// CreateFileW returns on failure. Copying is deleted so the handle is closed only once.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// Returns an empty path when the shell cannot name the folder, and the callers turn that into a
// fallback. The buffer is freed whether or not the call succeeded.
std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::filesystem::path folder;
    if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path != nullptr) folder = path;
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::filesystem::path HomeFolder() {
    // An empty %USERPROFILE% counts as unset. "." is the last resort, so the result is never
    // empty.
    if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0') return profile;
    const std::filesystem::path folder = KnownFolder(FOLDERID_Profile);
    return folder.empty() ? std::filesystem::path(".") : folder;
}

std::filesystem::path UserStateFolder() {
    const std::filesystem::path folder = KnownFolder(FOLDERID_LocalAppData);
    // Without the known folder, the usual AppData\Local place under the home folder is used.
    return folder.empty() ? HomeFolder() / "AppData" / "Local" : folder;
}

std::string MachineName() {
    wchar_t name[256] = {};
    // size goes in as the buffer's length in characters. On success it comes back as the name's
    // length without the terminator, which is why the view is cut to it.
    DWORD size = static_cast<DWORD>(std::size(name));
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
    return Narrow(std::wstring_view(name, size));
}

bool LocalTime(std::time_t when, std::tm& local) { return ::localtime_s(&local, &when) == 0; }

FileContent ReadRegularFile(const std::filesystem::path& file, std::size_t limit) {
    FileContent result;
    // A reparse point (a link) is opened as itself, so it shows as one instead of being followed.
    const Handle handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (handle.Get() == INVALID_HANDLE_VALUE) {
        result.error = SystemErrorText(::GetLastError());
        return result;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // GetFileType refuses anything that is not a disk file, such as the NUL device, a pipe or a
    // console, before any read.
    if (::GetFileType(handle.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle.Get(), &information)) {
        result.error = "it is not a regular file";
        return result;
    }
    // This attribute is visible because the reparse point was opened as itself rather than
    // followed.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        result.error = "it is a symbolic link";
        return result;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.error = "it is a folder";
        return result;
    }
    // Joins the two 32-bit halves into one size; for example, high 1 and low 0 give 4294967296.
    const unsigned long long size =
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    // This check happens before reading; the loop below checks again against the bytes actually
    // read.
    if (size > limit) {
        result.error = "it is larger than " + std::to_string(limit) + " bytes";
        return result;
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle.Get(), buffer, sizeof buffer, &got, nullptr)) {
            result.error = SystemErrorText(::GetLastError());
            return result;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) break;
        result.content.append(buffer, got);
        if (result.content.size() > limit) {
            result.error = "it is larger than " + std::to_string(limit) + " bytes";
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace korvane::platform
