/*
 * POSIX socket calls behind one small interface that the Windows wrappers share. A connection
 * takes its steps in order: LookUp copies each resolved address into an Address record, and Open
 * makes a non-blocking socket for one of them. Connect starts the connection, Wait polls for
 * writability and PendingError reads the outcome. Send and Receive then move bytes. Failures come
 * back as -1 with errno set by the system call, or as an errno value from PendingError.
 */
#include "link/SocketIo.h"

#include <cerrno>
#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::socket_io {
namespace {

int Fd(Handle socket) { return static_cast<int>(socket); }

}  // namespace

LookupResult LookUp(const std::string& host, const std::string& port, std::vector<Address>& found, std::string& why) {
    ::addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ::addrinfo* result = nullptr;
    const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &result);
    // These three statuses mean the name has no usable address, so the caller gets NotFound and
    // why stays untouched; only other failures get text.
    if (status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL) return LookupResult::NotFound;
    if (status != 0) {
        why = ::gai_strerror(status);
        return LookupResult::Failed;
    }
    for (const ::addrinfo* at = result; at != nullptr; at = at->ai_next) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(at->ai_addr);
        // Each address is copied byte for byte and appended, so found keeps any earlier entries
        // and nothing points into the list freed below.
        found.push_back({at->ai_family, at->ai_socktype, at->ai_protocol, {bytes, bytes + at->ai_addrlen}});
    }
    ::freeaddrinfo(result);
    return LookupResult::Ok;
}

Handle Open(const Address& address) {
    // Non-blocking from birth, so Connect returns at once, usually -1 with EINPROGRESS, and the
    // caller finishes the connection with Wait and PendingError.
    return ::socket(address.family, address.type | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
}

int Connect(Handle socket, const Address& address) {
    return ::connect(Fd(socket), reinterpret_cast<const ::sockaddr*>(address.bytes.data()),
                     static_cast<socklen_t>(address.bytes.size()));
}

int PendingError(Handle socket) {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it; 0 means a non-blocking connect succeeded.
    if (::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    return error;
}

int Wait(Handle socket, bool forWriting, int milliseconds) {
    ::pollfd watch{Fd(socket), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    // Returns 1 when ready, 0 on timeout and -1 on failure. Error and hang-up events also count as
    // ready because poll reports them unasked. revents is not read, so the caller learns what
    // happened from PendingError, Send or Receive.
    return ::poll(&watch, 1, milliseconds);
}

long Send(Handle socket, const std::uint8_t* bytes, std::size_t count) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    return ::send(Fd(socket), bytes, count, MSG_NOSIGNAL);
}

long Receive(Handle socket, std::uint8_t* bytes, std::size_t count) { return ::recv(Fd(socket), bytes, count, 0); }

void Close(Handle socket) { ::close(Fd(socket)); }

void TuneForFrames(Handle socket) {
    const int on = 1;
    ::setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(Fd(socket), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

void AcknowledgeNow(Handle socket) {
    const int on = 1;
    ::setsockopt(Fd(socket), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

}  // namespace korvane::socket_io
