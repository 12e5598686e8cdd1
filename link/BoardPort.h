#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace korvane {

// What the board operations need of a serial port: exact-length blocking transfers that
// return the port's status codes (0 = success, see ComPort.h).
class BoardPort {
public:
    virtual ~BoardPort() = default;
    virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) = 0;
};

// What the worker needs of the port it opens for a run, local or on the network. Destroying
// it closes it.
class LinkPort : public BoardPort {
public:
    virtual bool IsOpen() const = 0;
    virtual std::uint32_t SetDTR() = 0;
    virtual std::uint32_t ClearRTS() = 0;
    virtual std::uint32_t PurgeInput() = 0;
    // Why the last operation failed, for the log.
    virtual const std::string& LastOsError() const = 0;
    // While *stop is true, transfers give up at their next wait (within about 100 ms).
    virtual void SetStopRequest(const std::atomic<bool>* stop) = 0;
    // A line the port has for the log, once (empty when it has none).
    virtual std::string TakeNotice() { return {}; }
    // The other end went away during the run; LastOsError says how.
    virtual bool ConnectionLost() const { return false; }
};

}  // namespace korvane
