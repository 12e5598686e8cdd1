#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A serial port served over the network: rfc2217://HOST:PORT (Telnet with COM port control),
// or tcp://HOST:PORT and its synonym socket://HOST:PORT (the bytes as they are). HOST is a
// name, an IPv4 address or a bracketed IPv6 address.
struct NetworkAddress {
    enum class Protocol { Rfc2217, RawTcp };
    Protocol protocol = Protocol::Rfc2217;
    std::string host;  // without brackets
    std::uint16_t port = 0;

    // The server's port, whatever the protocol: two names for one server port give the same.
    std::string Endpoint() const;
};

// Whether the name starts with one of the network schemes (in any letter case).
bool IsNetworkPortName(std::string_view name);

// The address a network port name stands for; nullopt with the reason in error when the name
// is not of that form.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view name, std::string& error);

}  // namespace korvane
