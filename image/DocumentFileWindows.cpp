#include "image/DocumentFile.h"

#include "catalogue/TextCompare.h"
#include "platform/FilePath.h"
#include "platform/WindowsText.h"

#include <algorithm>
#include <atomic>
#include <string>

#include <windows.h>

namespace korvane {
namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return handle_; }
    bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Close() {
        const bool ok = handle_ == INVALID_HANDLE_VALUE || ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE handle_;
};

FileResult Failed(const char* what, const std::filesystem::path& path, DWORD code) {
    return FileResult::Failed(FormatText("Cannot %s %s: %s.", what, platform::Utf8Of(path).c_str(),
                                         platform::SystemErrorText(code).c_str()));
}

bool WriteAll(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) return false;
        content.remove_prefix(written);
    }
    return true;
}

// A name beside the target that nothing else uses: the program's id and a count.
std::wstring TemporaryName(const std::filesystem::path& target) {
    static std::atomic<unsigned> count{0};
    return target.native() + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++count) + L".tmp";
}

// A device (NUL, a COM port, a pipe) cannot be replaced by a file: it is written in place.
// Only an open tells: the file system's view of NUL is no file at all.
bool IsDevice(const std::filesystem::path& target) {
    const FileHandle file(::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.IsValid() && ::GetFileType(file.Get()) != FILE_TYPE_DISK;
}

FileResult WriteInPlace(const std::filesystem::path& target, std::string_view content) {
    FileHandle file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid() || !WriteAll(file.Get(), content)) return Failed("write", target, ::GetLastError());
    file.Close();
    return FileResult::Ok();
}

}  // namespace

// Written beside the target with write-through, then put in its place in one step: a crash or
// a failed write leaves the old file or the new one, never a part of either.
FileResult ReplaceFileContent(const std::filesystem::path& path, std::string_view content) {
    const std::filesystem::path& target = path;
    if (IsDevice(target)) return WriteInPlace(target, content);

    const std::filesystem::path temporary = TemporaryName(target);
    FileHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file.IsValid()) return Failed("create a file beside", target, ::GetLastError());
    if (!WriteAll(file.Get(), content) || !::FlushFileBuffers(file.Get())) {
        const DWORD code = ::GetLastError();
        file.Close();
        ::DeleteFileW(temporary.c_str());
        return Failed("write", target, code);
    }
    file.Close();

    // MoveFileExW rather than ReplaceFileW: the latter may leave a file of its own behind when
    // it fails (Wine's does), and gives nothing the write-through move lacks here.
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        return Failed("write", target, code);
    }
    return FileResult::Ok();
}

}  // namespace korvane
