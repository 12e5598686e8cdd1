/*
 * Builds the messages shared by the per-system small-file readers and checks a path before a small
 * file is used.
 */
#include "platform/SmallFile.h"

#include "platform/FilePath.h"

#include <system_error>

namespace korvane::platform {

std::string FileKindName(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
    case file_type::regular: return "a regular file";
    case file_type::directory: return "a folder";
    case file_type::fifo: return "a FIFO";
    case file_type::character: return "a character device";
    case file_type::block: return "a block device";
    case file_type::socket: return "a socket";
    // Any other type, including unknown, reads as a special file.
    default: return "a special file";
    }
}

std::string NotRegularFile(const std::string& path, std::filesystem::file_type type) {
    return path + " is " + FileKindName(type) + ", not a regular file";
}

std::string FileTooLarge(const std::string& path, std::uint64_t maxBytes) {
    return path + " is larger than " + std::to_string(maxBytes) + " bytes";
}

std::string CheckSmallFilePath(const std::string& path) {
    std::error_code error;
    // status follows symbolic links, so a link counts as what it points at.
    const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), error);
    // Only a name that is not there yet is fine; a file where a folder should be is not.
    if (error && error != std::errc::no_such_file_or_directory) return path + ": " + error.message();
    // A missing path passes with empty text; among paths that exist, only a regular file passes.
    if (status.type() == std::filesystem::file_type::not_found) return {};
    return status.type() == std::filesystem::file_type::regular ? std::string() : NotRegularFile(path, status.type());
}

}  // namespace korvane::platform
