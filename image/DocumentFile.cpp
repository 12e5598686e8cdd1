#include "image/DocumentFile.h"

#include "catalogue/TextCompare.h"
#include "image/BinaryFile.h"
#include "image/IntelHex.h"
#include "image/TextLines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

// The largest HEX file read whole: far more than the text of any device's image (a full 64 KB
// memory is under 200 KB of HEX).
constexpr std::uintmax_t kWholeHexFileSize = 4 * 1024 * 1024;

std::string SystemError(const char* what, const std::filesystem::path& path) {
    return FormatText("Cannot %s %s: %s.", what, path.c_str(), std::strerror(errno));
}

// New files get the usual permissions (0666 less the umask); existing ones keep theirs.
mode_t ModeForReplacement(const std::filesystem::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a save writes: the final target of a chain of symbolic links, whether it exists
// or not; nothing when the chain does not end.
std::optional<std::filesystem::path> SaveTarget(const std::filesystem::path& path) {
    constexpr int kMaxLinks = 40;  // as the kernel's own limit
    std::filesystem::path target = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error)) return target;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return std::nullopt;
}

// A device or FIFO cannot be replaced by a file: it is written in place, as a shell would.
// The open does not wait (a FIFO nobody reads fails at once rather than hanging the save);
// the writes do.
FileResult WriteInPlace(const std::filesystem::path& target, std::string_view content) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    const bool ok = fd.Get() >= 0 && ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) == 0 &&
                    WriteAll(fd.Get(), content) && fd.Close();
    if (!ok) return FileResult::Failed(SystemError("write", target));
    return FileResult::Ok();
}

}  // namespace

bool IsHexFileName(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return EqualsIgnoringCase(extension, "hex");
}

FileResult LoadDocument(CHexDoc& doc, const std::filesystem::path& path, std::string_view deviceName,
                        Prompter& prompter) {
    if (!IsHexFileName(path)) return ReadBinaryFile(doc, path, prompter);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::string text = SystemError("open", path);
        prompter.ShowMessage(text, MessageIcon::Error);
        return FileResult::Failed(std::move(text));
    }
    auto readFailed = [&] {
        FileResult failed = FileResult::Failed(SystemError("read", path));
        prompter.ShowMessage(failed.message, MessageIcon::Error);
        return failed;
    };
    // A file of a size any device's image can have is read whole, once, and kept for the
    // caller; anything bigger is read line by line, in little memory.
    std::error_code error;
    if (const std::uintmax_t size = std::filesystem::file_size(path, error); !error && size <= kWholeHexFileSize) {
        std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (file.bad()) return readFailed();
        std::istringstream text(std::move(content));
        StreamLineSource lines(text);
        FileResult result = ReadIntelHex(doc, lines, deviceName, prompter);
        if (result.IsOk()) result.content = std::move(text).str();
        return result;
    }
    StreamLineSource lines(file);
    FileResult result = ReadIntelHex(doc, lines, deviceName, prompter);
    if (result.IsOk() && file.bad()) return readFailed();
    return result;
}

FileResult SaveDocument(CHexDoc& doc, const std::filesystem::path& path, std::string_view deviceName,
                        Prompter& prompter) {
    std::string content;
    if (IsHexFileName(path)) {
        StringLineSink sink;
        WriteIntelHex(doc, sink, deviceName);
        content = sink.Text();
    } else if (FileResult chosen = WriteBinaryImage(doc, content, prompter); !chosen.IsOk()) {
        return chosen;
    }
    FileResult written = ReplaceFileContent(path, content);
    if (!written.IsOk()) {
        prompter.ShowMessage(written.message, MessageIcon::Error);
        return written;
    }
    doc.ClearViewChanges();
    written.content = std::move(content);
    return written;
}

FileResult ReplaceFileContent(const std::filesystem::path& path, std::string_view content) {
    // Replace what a symbolic link points at, not the link itself.
    const std::optional<std::filesystem::path> resolved = SaveTarget(path);
    if (!resolved) {
        errno = ELOOP;
        return FileResult::Failed(SystemError("write", path));
    }
    const std::filesystem::path& target = *resolved;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode))
        return WriteInPlace(target, content);

    std::string temporary = target.string() + ".XXXXXX";
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.Get() < 0) return FileResult::Failed(SystemError("create a file beside", target));

    const bool ok = ::fchmod(fd.Get(), ModeForReplacement(target)) == 0 && WriteAll(fd.Get(), content) &&
                    ::fsync(fd.Get()) == 0 && fd.Close() &&
                    ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        FileResult failed = FileResult::Failed(SystemError("write", target));
        ::unlink(temporary.c_str());
        return failed;
    }
    // The rename reaches the disk with its folder, so a crash leaves the old file or the new one.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.Get() >= 0) ::fsync(dir.Get());
    return FileResult::Ok();
}

}  // namespace korvane
