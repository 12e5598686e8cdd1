/*
 * Turns a failed open of a serial device into advice chosen by the open's errno. A missing device
 * lists the serial devices present, a refused one compares the file's owner, group and mode with
 * the running user, and a busy one searches the process folder for programs holding it.
 * SystemFolders replaces /dev and /proc only for the device listing and the process search; the
 * stat and account look-ups use the real system.
 */
#include "link/PortDiagnosis.h"

#include "link/SerialDevices.h"

#include "platform/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    // Separates items with commas, with none before the first; an empty list gives an empty
    // string.
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string Missing(const std::string& path, const SystemFolders& folders) {
    const std::vector<std::string> devices = ListSerialDevices(folders.dev);
    const std::string none = "there is no serial device at " + path;
    if (devices.empty()) return none + ", and no USB serial device is present: check that the board is plugged in";
    return none + "; the serial devices present are " + Joined(devices) + ": choose one of them";
}

std::string UserName() {
    // Uses the effective user, whose rights the open was checked against; a user id with no
    // account entry is shown as its number.
    if (const passwd* user = ::getpwuid(::geteuid())) return user->pw_name;
    return std::to_string(::geteuid());
}

// Whether the account belongs to the group in the account database (a new membership shows
// there before the running session has it).
bool AccountInGroup(const std::string& user, gid_t group) {
    const passwd* entry = ::getpwnam(user.c_str());
    if (entry == nullptr) return false;
    // getgrouplist fails and sets count to the number needed when 64 entries are too few, so one
    // retry at that size follows; a second failure counts as not in the group.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(user.c_str(), entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(user.c_str(), entry->pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string Denied(const std::string& path) {
    struct stat info {};
    const std::string user = UserName();
    const std::string denied = "permission denied on " + path;
    if (::stat(path.c_str(), &info) != 0) return denied;
    const group* owner = ::getgrgid(info.st_gid);
    const std::string groupName = owner != nullptr ? owner->gr_name : std::to_string(info.st_gid);
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    // The checks go from owner to group mode to membership: a device with mode crw------- owned by
    // someone else gets the ask-the-administrator advice, while crw-rw---- of a group the user is
    // not in gets the usermod advice.
    if (info.st_uid == ::geteuid())
        return denied + ": it is yours, but its permissions refuse you; give yourself access with \"chmod u+rw " +
               path + "\"";
    if ((info.st_mode & kGroupReadWrite) != kGroupReadWrite)
        return denied + ": it belongs to group \"" + groupName +
               "\", which may not read and write it; ask the administrator for access to it";
    // A member in the account database who is still refused has a session whose groups predate the
    // membership.
    if (AccountInGroup(user, info.st_gid))
        return denied + ": it belongs to group \"" + groupName + "\"; user \"" + user +
               "\" is in it, but this session started before: log out and back in";
    return denied + ": it belongs to group \"" + groupName + "\", which user \"" + user +
           "\" is not in; join it with \"sudo usermod -aG " + groupName + " " + user +
           "\", then log out and back in";
}

// The programs with the device open, as "name (pid N)", where /proc lets us see them.
std::vector<std::string> Holders(const std::string& path, const std::string& proc) {
    std::error_code error;
    // The fd links are compared with the canonical path; a path that cannot be resolved gives no
    // holders.
    const fs::path device = fs::canonical(path, error);
    if (error) return {};
    std::vector<std::string> holders;
    for (const fs::directory_entry& process : fs::directory_iterator(proc, error)) {
        const std::string pid = process.path().filename().string();
        // Only the all-digit entries of the process folder are processes.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code unreadable;  // other users' processes stay hidden
        for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            // A failed readlink gives an empty path, which never equals the device, so descriptors
            // that vanished are skipped.
            if (fs::read_symlink(fd.path(), gone) != device) continue;
            std::string name;
            std::getline(std::ifstream(process.path() / "comm"), name);
            holders.push_back((name.empty() ? "a program" : name) + " (pid " + pid + ")");
            // One match per process is enough; further descriptors to the same device would list
            // it twice.
            break;
        }
    }
    return holders;
}

std::string NotASerialPort(const std::string& path) {
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    const std::string what = path + " is not a serial port";
    if (error) return what;
    // Only a character device gets the not-a-terminal remark; other file kinds are wrong for a
    // plainer reason.
    return what + ": it is " + platform::FileKindName(type) +
           (type == fs::file_type::character ? " that is not a terminal" : "") + "; choose the board's serial device";
}

std::string Busy(const std::string& path, const SystemFolders& folders) {
    const std::vector<std::string> holders = Holders(path, folders.proc);
    const std::string held = holders.empty() ? "" : " (" + Joined(holders) + ")";
    return path + " is in use by another program" + held + ": close it, or choose another port";
}

}  // namespace

std::string ExplainOpenFailure(const std::string& path, int error, const SystemFolders& folders) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO: return Missing(path, folders);  // a serial port without hardware behind it
    case EACCES:
    case EPERM: return Denied(path);
    case EBUSY: return Busy(path, folders);
    case ENOTTY: return NotASerialPort(path);
    default: return path + ": " + std::error_code(error, std::generic_category()).message();
    }
}

}  // namespace korvane
