/*
 * Answers the system questions for POSIX. The folders come from the environment, with the
 * account's entry and fixed paths as fallbacks. ReadRegularFile opens the file once, checks the
 * open descriptor with fstat, and then reads from that same descriptor, so the object it checked
 * is the one it reads. A Descriptor closes the file on every return path. The error texts are
 * short phrases such as "it is a folder".
 */
#include "platform/System.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

// Owns one file descriptor and closes it when destroyed. A negative value, which is what a failed
// open returns, is never closed. Copying is deleted so the descriptor is closed only once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::filesystem::path HomeFolder() {
    // An empty $HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    // Falls back to "." when neither source gives a folder, so the result is never empty.
    return ".";
}

std::filesystem::path UserStateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0') return state;
    return HomeFolder() / ".local" / "state";
}

std::string MachineName() {
    char name[256] = {};
    // One byte is held back and the buffer starts zeroed, so a name that fills the buffer still
    // ends in NUL.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool LocalTime(std::time_t when, std::tm& local) { return ::localtime_r(&when, &local) != nullptr; }

FileContent ReadRegularFile(const std::filesystem::path& file, std::size_t limit) {
    FileContent result;
    // Non-blocking, so that a FIFO does not wait for a writer; no link is followed.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link, and
    // that case gets its own message.
    if (fd.Get() < 0) {
        result.error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return result;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (S_ISDIR(status.st_mode)) {
        result.error = "it is a folder";
        return result;
    }
    // A FIFO or a device gets past the non-blocking open and is stopped here, before any read
    // could wait.
    if (!S_ISREG(status.st_mode)) {
        result.error = "it is not a regular file";
        return result;
    }
    // The size from fstat refuses a file that is too large before any read. The loop below checks
    // again against the bytes actually read, since the file can change while it is read; for
    // example, a 10-byte file with a limit of 10 passes both checks.
    if (static_cast<std::size_t>(status.st_size) > limit) {
        result.error = "it is larger than " + std::to_string(limit) + " bytes";
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        // A read of zero bytes means end of file; an interrupted read is retried.
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = std::strerror(errno);
            return result;
        }
        result.content.append(buffer, static_cast<std::size_t>(got));
        if (result.content.size() > limit) {
            result.error = "it is larger than " + std::to_string(limit) + " bytes";
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace korvane::platform
