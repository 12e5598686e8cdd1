#pragma once

#include "app/KeyboardLocks.h"

#include <filesystem>

namespace korvane {

// The kernel's keyboard LEDs folder.
inline const std::filesystem::path kKeyboardLedsFolder = "/sys/class/leds";

// Whether the folder holds any lock LED, that is, whether reading it can tell anything. A machine
// reached through a remote display has none: its indicators stay off.
bool HasKeyboardLockLeds(const std::filesystem::path& ledsFolder = kKeyboardLedsFolder);

// Reads the lock LEDs of every keyboard ("input3::capslock/brightness" and so on); a lock is on
// when any keyboard shows it lit, since the display server lights them on all keyboards alike.
// The LEDs are readable by every user and tell the same on X11 and Wayland, which have no common
// query of their own.
KeyboardLocks ReadKeyboardLocks(const std::filesystem::path& ledsFolder = kKeyboardLedsFolder);

// The lock keys from the LEDs of a folder: the kernel's on Linux, a folder of its own in tests.
class LedKeyboardLocks final : public KeyboardLockReader {
public:
    explicit LedKeyboardLocks(std::filesystem::path ledsFolder = kKeyboardLedsFolder)
        : ledsFolder_(std::move(ledsFolder)) {}

    bool CanTell() const override { return HasKeyboardLockLeds(ledsFolder_); }
    KeyboardLocks Read() const override { return ReadKeyboardLocks(ledsFolder_); }

private:
    std::filesystem::path ledsFolder_;
};

}  // namespace korvane
