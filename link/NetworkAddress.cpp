#include "link/NetworkAddress.h"

#include "catalogue/TextCompare.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace korvane {
namespace {

struct Scheme {
    std::string_view prefix;
    NetworkAddress::Protocol protocol;
};

constexpr std::array kSchemes = {
    Scheme{"rfc2217://", NetworkAddress::Protocol::Rfc2217},
    Scheme{"tcp://", NetworkAddress::Protocol::RawTcp},
    Scheme{"socket://", NetworkAddress::Protocol::RawTcp},
};

const Scheme* SchemeOf(std::string_view name) {
    for (const Scheme& scheme : kSchemes)
        if (name.size() >= scheme.prefix.size() && EqualsIgnoringCase(name.substr(0, scheme.prefix.size()), scheme.prefix))
            return &scheme;
    return nullptr;
}

bool HostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// Hex digits, colons, dots of an embedded IPv4 address, and a zone ("fe80::1%eth0").
bool Ipv6Character(char c) { return HostCharacter(c) || c == ':' || c == '%'; }

}  // namespace

std::string NetworkAddress::Endpoint() const {
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return LowerAscii(c); });
    return (lower.find(':') != std::string::npos ? "[" + lower + "]" : lower) + ":" + std::to_string(port);
}

bool IsNetworkPortName(std::string_view name) { return SchemeOf(name) != nullptr; }

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view name, std::string& error) {
    const Scheme* scheme = SchemeOf(name);
    if (scheme == nullptr) {
        error = std::string(name) + ": a network port is rfc2217://HOST:PORT or tcp://HOST:PORT";
        return std::nullopt;
    }
    const std::string form = std::string(scheme->prefix) + "HOST:PORT";
    std::string_view rest = name.substr(scheme->prefix.size());
    NetworkAddress address;
    address.protocol = scheme->protocol;

    std::string_view host;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        // With no closing bracket the host is left empty, so "[::1:7000" fails the same way as
        // "[]:7000".
        host = close == std::string_view::npos ? std::string_view{} : rest.substr(1, close - 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), Ipv6Character)) {
            error = std::string(name) + ": an IPv6 address goes in brackets, as in " + std::string(scheme->prefix) +
                    "[::1]:7000";
            return std::nullopt;
        }
        rest = rest.substr(close + 1);
    } else {
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), HostCharacter)) {
            error = std::string(name) + ": no valid host name; write " + form;
            return std::nullopt;
        }
        // The colon stays at the front of rest for the port check below; with no colon rest is
        // empty and the name fails as having no port number.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon);
    }

    unsigned port = 0;
    const char* digits = rest.data() + 1;
    const char* end = rest.data() + rest.size();
    // Both tests together guarantee at least one character after the colon before from_chars reads
    // it.
    if (!rest.starts_with(':') || digits == end) {
        error = std::string(name) + ": no port number; write " + form;
        return std::nullopt;
    }
    const auto [last, failed] = std::from_chars(digits, end, port);
    // Digits and then something that cannot belong to a number: a path, a space, a query.
    const std::string_view after(last, static_cast<std::size_t>(end - last));
    // A trailing host character, as in "h:70a", does not get this message and is rejected as a bad
    // port number below. "h:7000/x" gets this message with "/x" quoted.
    if (failed == std::errc{} && !after.empty() && !HostCharacter(after.front())) {
        const bool blank = std::all_of(after.begin(), after.end(), [](char c) { return c == ' ' || c == '\t'; });
        error = std::string(name) + (blank ? ": a space follows the port number; remove it"
                                           : ": \"" + std::string(after) +
                                                 "\" follows the port number; a network port name ends with the "
                                                 "port: write " + form);
        return std::nullopt;
    }
    // A sign or a non-digit first makes from_chars fail, "99999" is above the range, and "0" is
    // refused.
    if (failed != std::errc{} || last != end || port == 0 || port > 65535) {
        error = std::string(name) + ": the port number must be 1 to 65535; write " + form;
        return std::nullopt;
    }
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(port);
    return address;
}

}  // namespace korvane
