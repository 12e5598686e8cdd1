/*
 * Reads a small regular file whole into a string, capped at a byte limit. CheckSmallFilePath is a
 * stat-based pre-check: it returns an empty string when the path is absent or names a regular
 * file, and a message otherwise. ReadSmallFile opens the file and checks that same open descriptor
 * for kind and size. It then reads in 64 KiB chunks, checks the cap again as the content grows,
 * and reports a missing file as Missing without writing error.
 */
#include "catalogue/SmallFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

std::string NotRegular(const std::string& path, mode_t mode) {
    return path + " is " + FileKindName(mode) + ", not a regular file";
}

// Reads errno, so it must run straight after the failing call, before anything else can change
// errno.
std::string OsError(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

// Tests kinds in order, and any mode that matches none of them becomes "a special file".
std::string FileKindName(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

std::string CheckSmallFilePath(const std::string& path) {
    struct stat info {};
    // ENOENT yields the same empty string as a regular file, so this result alone cannot tell an
    // absent path from a usable one.
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? std::string() : OsError(path);
    return S_ISREG(info.st_mode) ? std::string() : NotRegular(path, info.st_mode);
}

SmallFileStatus ReadSmallFile(const std::string& path, std::uint64_t maxBytes, std::string& text, std::string& error) {
    // Non-blocking: a FIFO without a writer must not hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return SmallFileStatus::Missing;
        error = OsError(path);
        return SmallFileStatus::Failed;
    }
    // Every failure after a successful open goes through this, so the descriptor is closed exactly
    // once and text is left untouched.
    const auto fail = [&](std::string why) {
        ::close(fd);
        error = std::move(why);
        return SmallFileStatus::Failed;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(OsError(path));
    // Checks the descriptor that was actually opened, not whatever the path names by the time the
    // check runs.
    if (!S_ISREG(info.st_mode)) return fail(NotRegular(path, info.st_mode));
    const std::string tooLarge = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return fail(tooLarge);

    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(OsError(path));
        if (n == 0) break;
        // Checked before appending, so content never exceeds maxBytes even if the file grew after
        // fstat. For example, with maxBytes 100000, a first read of 65536 bytes passes, and a
        // second read of 40000 bytes would make 105536, which fails.
        if (content.size() + static_cast<std::size_t>(n) > maxBytes) return fail(tooLarge);
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    text = std::move(content);
    return SmallFileStatus::Ok;
}

}  // namespace korvane
