#pragma once

#include "link/BoardPort.h"
#include "link/ComPort.h"
#include "link/NetworkAddress.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

// How long connecting (name look-up included) and the line set-up may take.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};

// Most received data the port holds for reads. The board answers one request at a time, so
// anything near this is a server sending on its own; the rest waits in TCP's flow control.
inline constexpr std::size_t kMaxBufferedInput = 64 * 1024;
// Most a purge throws away; a server with more to give keeps sending with no request.
inline constexpr std::size_t kMaxPurge = 64 * 1024;
// Most Telnet protocol bytes (commands, sub-negotiations) taken in a row without one byte of
// serial data: a server that sends more never stops, and no answer of the board can get through.
inline constexpr std::size_t kMaxProtocolRun = 64 * 1024;

// A serial port on a terminal server, reached over TCP: over RFC 2217 the line is set and DTR,
// RTS and purges travel as COM port commands; over raw TCP the server's own line settings hold
// and the modem lines are out of reach. Reads and writes keep the local port's time-outs and
// status codes. Only the named host is contacted; nothing listens. Used by one thread at a time.
class CNetworkPort final : public LinkPort {
public:
    // name is the port name as the user gave it, for the log.
    CNetworkPort(std::string name, NetworkAddress address, const PortSettings& line);
    ~CNetworkPort() override;
    CNetworkPort(const CNetworkPort&) = delete;
    CNetworkPort& operator=(const CNetworkPort&) = delete;

    // Looks the host up, connects and sets the line, within kConnectTimeout each; 1001 when
    // the server cannot be reached, 1003 when it refuses the line settings, 1056 when open.
    std::uint32_t Open();
    bool IsOpen() const override;

    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override;
    std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t count) override;
    std::uint32_t SetDTR() override;
    std::uint32_t ClearRTS() override;
    std::uint32_t PurgeInput() override;
    const std::string& LastOsError() const override;
    void SetStopRequest(const std::atomic<bool>* stop) override;
    std::string TakeNotice() override;
    bool ConnectionLost() const override;

    // The most received data the port has held at once since it was made.
    std::size_t BufferedPeak() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace korvane
