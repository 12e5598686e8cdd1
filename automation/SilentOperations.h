#pragma once

#include <string_view>

namespace korvane {

// The main window's operations a silent run uses: each queues one board command per flagged
// memory (Code, Data, Special), waits for the worker and reports whether it all succeeded.
class SilentOperations {
public:
    virtual ~SilentOperations() = default;
    // From now on worker notifications are ignored: nothing is logged or shown.
    virtual void SetSilent() = 0;
    virtual bool SilentErase(std::string_view device, bool code, bool data, bool special) = 0;
    virtual bool SilentVerify(std::string_view device, bool code, bool data, bool special) = 0;
    virtual bool SilentWrite(std::string_view device, bool code, bool data, bool special) = 0;
};

}  // namespace korvane
