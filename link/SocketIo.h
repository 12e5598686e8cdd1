#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The few socket calls the network port makes, one file per system (SocketIoPosix.cpp, SocketIoWindows.cpp).
// They behave as the BSD calls do: -1 and errno on failure, with Winsock's errors given as the
// errno values of the same meaning (EWOULDBLOCK, EINPROGRESS, ECONNREFUSED ...).
namespace korvane::socket_io {

using Handle = std::intptr_t;  // a descriptor, or a Winsock SOCKET
inline constexpr Handle kNoSocket = -1;

// One address a name look-up gave: what socket() and connect() take.
struct Address {
    int family = 0;
    int type = 0;
    int protocol = 0;
    std::vector<std::uint8_t> bytes;  // the sockaddr
};

enum class LookupResult { Ok, NotFound, Failed };

// A stream-socket look-up of host and port (blocking; the caller runs it on a thread of its
// own). On Failed, why holds the resolver's words.
LookupResult LookUp(const std::string& host, const std::string& port, std::vector<Address>& found, std::string& why);

// A non-blocking socket for the address, not inherited by child programs.
Handle Open(const Address& address);
int Connect(Handle socket, const Address& address);  // 0, or -1 with errno (EINPROGRESS while pending)
int PendingError(Handle socket);                     // the result of a pending connect, as an errno value
// Like poll() on one socket for reading or writing: > 0 ready, 0 at the time-out, -1 and errno.
int Wait(Handle socket, bool forWriting, int milliseconds);
long Send(Handle socket, const std::uint8_t* bytes, std::size_t count);  // never raises SIGPIPE
long Receive(Handle socket, std::uint8_t* bytes, std::size_t count);
void Close(Handle socket);

// Small frames answered at once: no Nagle delay, and a dead peer is noticed in the end.
void TuneForFrames(Handle socket);
// Acknowledges received data at once where the system allows asking for it.
void AcknowledgeNow(Handle socket);

}  // namespace korvane::socket_io
