#include "app/KeyboardLocksLinux.h"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;

struct LockLed {
    bool KeyboardLocks::*lock;
    fs::path brightness;
};

std::vector<LockLed> FindLockLeds(const fs::path& ledsFolder) {
    struct LockName {
        std::string_view suffix;
        bool KeyboardLocks::*lock;
    };
    static constexpr LockName kLocks[] = {
        {"::capslock", &KeyboardLocks::capsLock},
        {"::numlock", &KeyboardLocks::numLock},
        {"::scrolllock", &KeyboardLocks::scrollLock},
    };
    std::vector<LockLed> leds;
    std::error_code error;
    for (fs::directory_iterator it(ledsFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        for (const LockName& known : kLocks) {
            if (name.size() > known.suffix.size() && name.ends_with(known.suffix)) {
                leds.push_back({known.lock, it->path() / "brightness"});
            }
        }
    }
    return leds;
}

bool IsLit(const fs::path& brightness) {
    std::ifstream in(brightness);
    long level = 0;
    return static_cast<bool>(in >> level) && level > 0;
}

}  // namespace

bool HasKeyboardLockLeds(const fs::path& ledsFolder) {
    return !FindLockLeds(ledsFolder).empty();
}

KeyboardLocks ReadKeyboardLocks(const fs::path& ledsFolder) {
    KeyboardLocks locks;
    for (const LockLed& led : FindLockLeds(ledsFolder)) {
        locks.*led.lock = locks.*led.lock || IsLit(led.brightness);
    }
    return locks;
}

std::unique_ptr<KeyboardLockReader> SystemKeyboardLocks() { return std::make_unique<LedKeyboardLocks>(); }

}  // namespace korvane
