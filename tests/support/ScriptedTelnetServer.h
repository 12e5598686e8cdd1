#pragma once

#include "link/TelnetCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::testing {

using namespace telnet;
using Bytes = std::vector<std::uint8_t>;

// A server on the loopback interface that accepts one connection and plays a script on it.
class ScriptedServer {
public:
    using Script = std::function<void(ScriptedServer&)>;

    explicit ScriptedServer(Script script) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<::sockaddr*>(&address), size) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<::sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "cannot listen on the loopback interface";
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, script = std::move(script)] {
            connection_ = ::accept(listener_, nullptr, nullptr);
            if (connection_ >= 0) script(*this);
        });
    }
    ~ScriptedServer() {
        thread_.join();
        if (connection_ >= 0) ::close(connection_);
        ::close(listener_);
    }

    std::string Name(const char* scheme) const { return std::string(scheme) + "127.0.0.1:" + std::to_string(port_); }

    // Exactly count bytes from the client (fewer if it goes away).
    Bytes Take(std::size_t count) {
        Bytes bytes(count);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::recv(connection_, bytes.data() + got, count - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }
    void Send(const Bytes& bytes) { ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Sends byte after byte until the client goes away, with room to queue a lot unread.
    void Flood(std::uint8_t byte) { Flood(Bytes{byte}); }
    // The same with the bytes of a unit over and over.
    void Flood(const Bytes& unit) {
        const int room = 1 << 20;
        ::setsockopt(connection_, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        Bytes chunk;
        while (chunk.size() < 16 * 1024) chunk.insert(chunk.end(), unit.begin(), unit.end());
        ssize_t n = 0;
        while ((n = ::send(connection_, chunk.data(), chunk.size(), MSG_NOSIGNAL)) > 0)
            flooded_ += static_cast<std::size_t>(n);
    }
    // Waits until the flood has sent at least count bytes; false if it stopped short.
    bool Flooded(std::size_t count) const {
        for (int i = 0; i < 10000 && flooded_ < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return flooded_ >= count;
    }
    void Hangup() {
        ::close(connection_);
        connection_ = -1;
    }
    // Keeps the connection open without a word until the client closes it.
    void StaySilent() {
        std::uint8_t byte;
        while (::recv(connection_, &byte, 1, 0) > 0) {
        }
    }

private:
    int listener_ = -1;
    int connection_ = -1;
    std::atomic<std::size_t> flooded_{0};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

inline Bytes Command(std::uint8_t command, Bytes value) { return TelnetCodec::ComPortCommand(command, value); }
inline Bytes Answer(std::uint8_t command, Bytes value) {
    return Command(static_cast<std::uint8_t>(command + kServerOffset), value);
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline const Bytes kOpening = TelnetCodec().Opening();
inline const Bytes kLineRequests =
    Join({TelnetCodec::SetBaudRate(19200), Command(kSetDataSize, {8}), Command(kSetParity, {1}),
          Command(kSetStopSize, {1}), Command(kSetControl, {kControlNoFlowControl})});
inline const Bytes kAgreement = {kIac, kWill, kEcho, kIac, kDo, kComPort, kIac, kDo, kBinary, kIac, kWill, kBinary};

// The server's side of the set-up, answering the baud rate with the given one.
inline void AgreeAndSetLine(ScriptedServer& server, std::uint32_t baudAnswer = 19200) {
    EXPECT_EQ(server.Take(kOpening.size()), kOpening);
    server.Send(kAgreement);
    EXPECT_EQ(server.Take(3), (Bytes{kIac, kDo, kEcho}));
    EXPECT_EQ(server.Take(kLineRequests.size()), kLineRequests);
    server.Send(Join({Answer(kSetBaudRate, {static_cast<std::uint8_t>(baudAnswer >> 24),
                                            static_cast<std::uint8_t>(baudAnswer >> 16),
                                            static_cast<std::uint8_t>(baudAnswer >> 8),
                                            static_cast<std::uint8_t>(baudAnswer)}),
                      Answer(kSetDataSize, {8}), Answer(kNotifyModemState, {0x30}), Answer(kSetParity, {1}),
                      Answer(kSetStopSize, {1}), Answer(kSetControl, {kControlNoFlowControl})}));
}

}  // namespace korvane::testing
