#pragma once

#include <filesystem>

namespace korvane {

// The lock keys' states, for the status bar's CAP, NUM and SCRL indicators.
struct KeyboardLocks {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;

    bool operator==(const KeyboardLocks&) const = default;
};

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

}  // namespace korvane
