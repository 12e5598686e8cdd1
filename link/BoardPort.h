#pragma once

#include <cstdint>

namespace korvane {

// What the board operations need of a serial port: exact-length blocking transfers that
// return the port's status codes (0 = success, see ComPort.h).
class BoardPort {
public:
    virtual ~BoardPort() = default;
    virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) = 0;
};

}  // namespace korvane
