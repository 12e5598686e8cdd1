#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace korvane::testing {

// A terminal that nothing answers on, as a port whose board is off or on another cable.
class SilentTerminal {
public:
    SilentTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) path_ = ::ptsname(master_);
    }
    ~SilentTerminal() {
        if (master_ >= 0) ::close(master_);
    }
    SilentTerminal(const SilentTerminal&) = delete;
    SilentTerminal& operator=(const SilentTerminal&) = delete;
    const std::string& Path() const { return path_; }

private:
    int master_;
    std::string path_;
};

}  // namespace korvane::testing
