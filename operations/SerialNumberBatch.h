#pragma once

#include "platform/FileLock.h"
#include "operations/SerialNumber.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace korvane {

inline constexpr std::uint64_t kSerialNumbersUsedUp = std::uint64_t{1} << 32;

// A batch of serial numbers as its file keeps it: where the number goes, the next number never
// handed out, and numbers handed back by chips that failed, which come again first.
struct SerialNumberSetting {
    bool enabled = false;               // the window numbers its writes
    bool enabledLine = true;            // written with an enabled= line (false: the file had none)
    std::optional<SerialPlace> place;
    std::uint64_t next = 1;             // kSerialNumbersUsedUp when the last 32-bit number is given
    std::set<std::uint32_t> free;       // all below next

    bool operator==(const SerialNumberSetting&) const = default;
};

// The file: "key=value" lines (enabled, place, next, free as a comma list), each key once,
// '#' comments. It is a regular file of at most kMaxSerialNumberFileSize bytes.
// Loading a missing file fails: a mistyped name must not start a batch again from 1.
inline constexpr std::uint64_t kMaxSerialNumberFileSize = 1 << 20;
bool LoadSerialNumberFile(const std::filesystem::path& file, SerialNumberSetting& setting, std::string& error);
std::string FormatSerialNumberFile(const SerialNumberSetting& setting);
// Replaces the file atomically and durably (written beside it, flushed to disk, renamed), so a
// crash leaves either the old file or the new one.
bool SaveSerialNumberFile(const std::filesystem::path& file, const SerialNumberSetting& setting, std::string& error);

// Holds "FILE.lock" locked while a program hands out the batch's numbers, so two programs
// on one file never give the same number twice.
class CSerialNumberLock {
public:
    CSerialNumberLock() = default;
    ~CSerialNumberLock();
    CSerialNumberLock(const CSerialNumberLock&) = delete;
    CSerialNumberLock& operator=(const CSerialNumberLock&) = delete;

    // False (and why) when another program holds it or it cannot be made, or when the file is
    // not a regular file (nothing is made then).
    bool Acquire(const std::filesystem::path& file, std::string& error);
    void Release();

private:
    platform::FileLock lock_;
};

// Hands out the batch's numbers to chips, one board or several at once (thread-safe). A number
// is saved as used the moment its chip ended well, before the next chip starts, so neither a
// crash nor a parallel board ever gives a number twice; a chip that failed hands its number
// back for the next chip, so the numbers of good chips stay consecutive.
class CSerialNumberBatch {
public:
    // The setting must have a place. The file keeps its enabled= line, or its lack of one.
    CSerialNumberBatch(std::filesystem::path file, SerialNumberSetting setting);

    const SerialPlace& Place() const { return place_; }
    const std::filesystem::path& File() const { return file_; }

    // The number for the next chip; nothing (and the reason) when none is left that fits the
    // place's size, or when the file could not be saved earlier.
    std::optional<std::uint32_t> Take(std::string& error);
    // The chip with this number ended well: the file is saved at once. False (and the reason)
    // when it cannot be written; the batch then hands out nothing more.
    bool Used(std::uint32_t value, std::string& error);
    // The chip with this number failed: the number goes to the next chip.
    void GiveBack(std::uint32_t value);

    // What the file holds now.
    SerialNumberSetting Saved() const;
    // Hands out nothing more; Take gives this reason.
    void Stop(std::string why);

private:
    SerialNumberSetting PersistentLocked() const;

    const std::filesystem::path file_;
    const SerialPlace place_;
    const bool enabled_;
    const bool enabledLine_;

    mutable std::mutex mutex_;  // guards everything below
    std::uint64_t issued_;      // the next number never handed out in this run
    std::uint64_t savedNext_;   // the file's next
    std::set<std::uint32_t> free_, inFlight_;
    std::string broken_;        // why the batch stopped
};

}  // namespace korvane
