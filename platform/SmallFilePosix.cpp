/*
 * Reads a small regular file through one descriptor: open, fstat on that descriptor to check kind
 * and size, then read in 64 KiB pieces until end of file. Every failure after the open closes the
 * descriptor through fail, and text is set only on Ok.
 */
#include "platform/SmallFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

std::string OsError(const std::string& path) { return path + ": " + std::strerror(errno); }

std::filesystem::file_type TypeOf(mode_t mode) {
    using std::filesystem::file_type;
    if (S_ISREG(mode)) return file_type::regular;
    if (S_ISDIR(mode)) return file_type::directory;
    if (S_ISFIFO(mode)) return file_type::fifo;
    if (S_ISCHR(mode)) return file_type::character;
    if (S_ISBLK(mode)) return file_type::block;
    if (S_ISSOCK(mode)) return file_type::socket;
    return file_type::unknown;
}

}  // namespace

SmallFileStatus ReadSmallFile(const std::string& path, std::uint64_t maxBytes, std::string& text, std::string& error) {
    // Non-blocking: a FIFO without a writer must not hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is Missing, with error left as it was.
        if (errno == ENOENT) return SmallFileStatus::Missing;
        error = OsError(path);
        return SmallFileStatus::Failed;
    }
    const auto fail = [&](std::string why, SmallFileStatus status = SmallFileStatus::Failed) {
        ::close(fd);
        error = std::move(why);
        return status;
    };
    const auto tooLarge = [&] { return fail(FileTooLarge(path, maxBytes), SmallFileStatus::TooLarge); };
    struct stat info {};
    // Checking the open descriptor, not the path, judges the very file that will be read.
    if (::fstat(fd, &info) != 0) return fail(OsError(path));
    if (!S_ISREG(info.st_mode)) return fail(NotRegularFile(path, TypeOf(info.st_mode)), SmallFileStatus::NotRegular);
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return tooLarge();

    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(OsError(path));
        if (n == 0) break;
        // Counted again while reading, since the file can grow after fstat: the text never exceeds
        // maxBytes.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    text = std::move(content);
    return SmallFileStatus::Ok;
}

}  // namespace korvane::platform
