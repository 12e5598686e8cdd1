/*
 * Reads and writes the serial number file of key=value lines, locks it against other programs, and
 * hands out numbers from it. CSerialNumberBatch gives free numbers first, lowest first, and then
 * counts up from next by step. Each number handed out stays in flight until Used saves it as
 * consumed or GiveBack returns it to free. A save lists as free only numbers below the saved next,
 * so a number still on a board reappears after a restart. Once a save fails, or Stop is called,
 * every later Take fails with that reason; one mutex guards the batch's state.
 */
#include "operations/SerialNumberBatch.h"

#include "catalogue/NumberText.h"
#include "image/DocumentFile.h"

#include "platform/FilePath.h"
#include "platform/SmallFile.h"

#include <cerrno>
#include <cstring>
#include <sstream>

namespace korvane {
namespace {

// Trims spaces and tabs at both ends and a trailing carriage return, so files with CRLF line ends
// read the same.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::optional<std::uint32_t> ParseValue(std::string_view text) { return ParseNumber(Trim(text)); }

// next may stand one past the last 32-bit number: the batch is used up.
std::optional<std::uint64_t> ParseNext(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (const auto value = ParseNumber(trimmed)) return *value;
    // A value ParseNumber rejects still passes when its text is exactly the decimal form of
    // kSerialNumbersUsedUp.
    if (trimmed == std::to_string(kSerialNumbersUsedUp)) return kSerialNumbersUsedUp;
    return std::nullopt;
}

}  // namespace

bool LoadSerialNumberFile(const std::filesystem::path& file, SerialNumberSetting& setting, std::string& error) {
    std::string content;
    // A missing file gets its own message; the other failures return with error as the read left
    // it.
    switch (platform::ReadSmallFile(platform::Utf8Of(file), kMaxSerialNumberFileSize, content, error)) {
    case platform::SmallFileStatus::Ok: break;
    case platform::SmallFileStatus::Missing:
        error = platform::Utf8Of(file) + ": cannot read the serial numbers: " + std::strerror(ENOENT);
        return false;
    case platform::SmallFileStatus::Failed:
    case platform::SmallFileStatus::NotRegular:
    case platform::SmallFileStatus::TooLarge: return false;
    }
    std::istringstream in(content);
    SerialNumberSetting loaded;
    // Stays false unless an enabled line is read, so that saving can tell a file without one.
    loaded.enabledLine = false;
    bool hasNext = false;
    std::set<std::string> keys;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        const std::string_view text = Trim(line);
        // Blank lines and # comments are skipped, but lineNumber still counts them, so error
        // locations match the file.
        if (text.empty() || text.front() == '#') continue;
        const std::size_t equals = text.find('=');
        const std::string key(Trim(text.substr(0, equals)));
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : Trim(text.substr(equals + 1));
        const auto fail = [&](const std::string& why) {
            error = platform::Utf8Of(file) + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (equals == std::string_view::npos) return fail("expected key=value");
        // Two lines for one key leave open which one the batch goes by.
        if (!keys.insert(key).second) return fail(key + " is given twice");
        if (key == "enabled") {
            const auto flag = ParseValue(value);
            // Any number ParseNumber reads as 0 or 1 is accepted, and nothing else.
            if (!flag || *flag > 1) return fail("enabled is 0 or 1");
            loaded.enabled = *flag == 1;
            loaded.enabledLine = true;
        } else if (key == "place") {
            std::string why;
            loaded.place = ParseSerialPlace(value, why);
            if (!loaded.place) return fail(why);
        } else if (key == "next") {
            const auto next = ParseNext(value);
            if (!next) return fail("next is a number");
            loaded.next = *next;
            hasNext = true;
        } else if (key == "free") {
            std::string_view list = value;
            // An empty free= gives no numbers; a trailing comma ends the loop, so "1,2," reads as
            // 1 and 2, and repeated numbers collapse in the set.
            while (!list.empty()) {
                const std::size_t comma = list.find(',');
                const auto number = ParseValue(list.substr(0, comma));
                if (!number) return fail("free is a comma-separated list of numbers");
                loaded.free.insert(*number);
                list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            }
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    if (!hasNext) {
        error = platform::Utf8Of(file) + ": no next=NUMBER line";
        return false;
    }
    // The set is ordered, so rbegin is the largest free number: with next=100, free=99 passes and
    // free=100 fails.
    if (!loaded.free.empty() && *loaded.free.rbegin() >= loaded.next) {
        error = platform::Utf8Of(file) + ": a free number is not below next";
        return false;
    }
    // The caller's setting changes only when the whole file is valid.
    setting = std::move(loaded);
    return true;
}

std::string FormatSerialNumberFile(const SerialNumberSetting& setting) {
    std::ostringstream text;
    text << "# Korvane serial numbers: next is the next number never given; free holds numbers of\n"
            "# chips that failed, given again first.\n";
    // A file without the line reads as off; writing "enabled=0" into it would be a change of its own.
    if (setting.enabledLine || setting.enabled) text << "enabled=" << (setting.enabled ? 1 : 0) << '\n';
    if (setting.place) text << "place=" << FormatSerialPlace(*setting.place) << '\n';
    // next may be kSerialNumbersUsedUp, which ParseNext reads back as used up.
    text << "next=" << setting.next << '\n';
    if (!setting.free.empty()) {
        text << "free=";
        const char* separator = "";
        // The numbers come out in ascending order, comma-separated.
        for (std::uint32_t value : setting.free) {
            text << separator << value;
            separator = ",";
        }
        text << '\n';
    }
    return text.str();
}

bool SaveSerialNumberFile(const std::filesystem::path& file, const SerialNumberSetting& setting, std::string& error) {
    const FileResult saved = ReplaceFileContent(file, FormatSerialNumberFile(setting));
    if (!saved.IsOk()) error = saved.message;
    return saved.IsOk();
}

CSerialNumberLock::~CSerialNumberLock() { Release(); }

void CSerialNumberLock::Release() { lock_.Release(); }

bool CSerialNumberLock::Acquire(const std::filesystem::path& file, std::string& error) {
    // Nothing is made beside a device or a FIFO ("/dev/full.lock").
    if (error = platform::CheckSmallFilePath(platform::Utf8Of(file)); !error.empty()) return false;
    // Every name of the file (a symbolic link, another relative path) locks the same lock.
    std::error_code ignored;
    // Errors from weakly_canonical are ignored; an empty result falls back to the path as given.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ignored);
    std::filesystem::path lock = canonical.empty() ? file : canonical;
    // The lock is a sibling file named with ".lock" appended, such as "serials.txt.lock".
    lock += ".lock";
    std::string why;
    switch (lock_.Acquire(lock, why)) {
    case platform::FileLock::Result::Locked: return true;
    case platform::FileLock::Result::Busy:
        error = platform::Utf8Of(file) + ": the serial numbers are in use by another program";
        return false;
    // A failed lock falls through to a message that names the lock file, not the serial number
    // file.
    case platform::FileLock::Result::Failed: break;
    }
    error = platform::Utf8Of(lock) + ": cannot lock the serial numbers: " + why;
    return false;
}

// A setting without a place gets SerialPlace's defaults; issued_ and savedNext_ both start at the
// file's next.
CSerialNumberBatch::CSerialNumberBatch(std::filesystem::path file, SerialNumberSetting setting)
    : file_(std::move(file)),
      place_(setting.place.value_or(SerialPlace{})),
      enabled_(setting.enabled),
      enabledLine_(setting.enabledLine),
      issued_(setting.next),
      savedNext_(setting.next),
      free_(std::move(setting.free)) {}

std::optional<std::uint32_t> CSerialNumberBatch::Take(std::string& error) {
    const std::lock_guard lock(mutex_);
    if (!broken_.empty()) {
        error = broken_;
        return std::nullopt;
    }
    std::uint32_t value = 0;
    // Free numbers go first, smallest first, and are given even when next is past the place's
    // maximum.
    if (!free_.empty()) {
        value = *free_.begin();
        free_.erase(free_.begin());
    } else {
        // issued_ is 64-bit, so it can pass the maximum: with size 1, issued_ 256 is above 255 and
        // Take fails.
        if (issued_ > place_.MaxValue()) {
            error = "no serial number left: the next one, " + std::to_string(issued_) + ", does not fit in " +
                    std::to_string(place_.size) + " bytes";
            return std::nullopt;
        }
        value = static_cast<std::uint32_t>(issued_);
        // issued_ only moves forward; a failed chip's number comes back through free instead.
        issued_ += place_.step;
    }
    // The number stays in flight until Used or GiveBack settles it.
    inFlight_.insert(value);
    return value;
}

// Callers must hold mutex_: Saved and Used lock it before calling.
SerialNumberSetting CSerialNumberBatch::PersistentLocked() const {
    SerialNumberSetting setting;
    setting.enabled = enabled_;
    setting.enabledLine = enabledLine_;
    setting.place = place_;
    // Past the last 32-bit number the batch is used up; Take refuses anything past the place's size.
    setting.next = std::min(savedNext_, kSerialNumbersUsedUp);
    // Numbers below the saved next that no good chip holds: those handed back and those still
    // on a board, which a crash would leave unused.
    for (const auto* set : {&free_, &inFlight_})
        for (std::uint32_t value : *set)
            if (value < savedNext_) setting.free.insert(value);
    return setting;
}

bool CSerialNumberBatch::Used(std::uint32_t value, std::string& error) {
    const std::lock_guard lock(mutex_);
    inFlight_.erase(value);
    // savedNext_ only rises: Used(100) with step 1 makes it at least 101. In-flight numbers at or
    // above it are left out of free, because the saved next gives them again.
    savedNext_ = std::max(savedNext_, std::uint64_t{value} + place_.step);
    if (SaveSerialNumberFile(file_, PersistentLocked(), error)) return true;
    // After a failed save, broken_ makes every later Take fail with this reason.
    broken_ = "serial numbers stopped: " + error;
    return false;
}

void CSerialNumberBatch::GiveBack(std::uint32_t value) {
    const std::lock_guard lock(mutex_);
    // Only in-flight numbers return to free; a number given back twice, or never taken, changes
    // nothing.
    if (inFlight_.erase(value) != 0) free_.insert(value);
}

void CSerialNumberBatch::Stop(std::string why) {
    const std::lock_guard lock(mutex_);
    // Like a failed save, this makes every later Take fail with the given reason.
    broken_ = std::move(why);
}

SerialNumberSetting CSerialNumberBatch::Saved() const {
    const std::lock_guard lock(mutex_);
    return PersistentLocked();
}

}  // namespace korvane
