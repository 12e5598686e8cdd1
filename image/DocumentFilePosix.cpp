#include "image/DocumentFile.h"

#include "catalogue/TextCompare.h"
#include "platform/FilePath.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

std::string SystemError(const char* what, const std::filesystem::path& path) {
    return FormatText("Cannot %s %s: %s.", what, platform::Utf8Of(path).c_str(), std::strerror(errno));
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
