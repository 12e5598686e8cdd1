#pragma once

#include <memory>

namespace korvane {

// The lock keys' states, for the status bar's CAP, NUM and SCRL indicators.
struct KeyboardLocks {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;

    bool operator==(const KeyboardLocks&) const = default;
};

// Where the lock keys' states come from; each system has its own way to ask.
class KeyboardLockReader {
public:
    virtual ~KeyboardLockReader() = default;

    // Whether reading can tell anything at all; when not, the indicators stay off and nothing
    // needs watching.
    virtual bool CanTell() const = 0;
    virtual KeyboardLocks Read() const = 0;
};

// The system's reader (KeyboardLocksLinux.cpp on Linux).
std::unique_ptr<KeyboardLockReader> SystemKeyboardLocks();

}  // namespace korvane
