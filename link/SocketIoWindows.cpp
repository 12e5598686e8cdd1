/*
 * Winsock versions of the socket wrappers, with the same signatures and the same failure rule: a
 * failing call returns -1 and leaves an errno value translated by ErrnoOf. Callers can therefore
 * test EINPROGRESS, EWOULDBLOCK and the like on both platforms. Winsock is started lazily by
 * LookUp and Open, the two calls that can come first; the other wrappers work on a socket from
 * Open. Non-blocking mode and no handle inheritance are set after creation, where the POSIX
 * version passes them as socket flags.
 */
#include "link/SocketIo.h"

#include "platform/WindowsText.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace korvane::socket_io {
namespace {

SOCKET Sock(Handle socket) { return static_cast<SOCKET>(socket); }

// Winsock is started once for the program's life and never stopped: ports open and close on
// several threads, and the system cleans up at exit.
void StartWinsock() {
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Winsock errors a caller may test are mapped to their errno names; every unlisted code becomes
// EIO, so no raw WSA number reaches the caller.
int ErrnoOf(int error) {
    switch (error) {
    case WSAEWOULDBLOCK: return EWOULDBLOCK;
    case WSAEINPROGRESS: return EINPROGRESS;
    case WSAEINTR: return EINTR;
    case WSAECONNREFUSED: return ECONNREFUSED;
    case WSAECONNRESET: return ECONNRESET;
    case WSAECONNABORTED: return ECONNABORTED;
    case WSAESHUTDOWN: return EPIPE;
    case WSAETIMEDOUT: return ETIMEDOUT;
    case WSAEHOSTUNREACH: return EHOSTUNREACH;
    case WSAENETUNREACH: return ENETUNREACH;
    case WSAENETDOWN: return ENETDOWN;
    case WSAENOTCONN: return ENOTCONN;
    case WSAEADDRNOTAVAIL: return EADDRNOTAVAIL;
    case WSAEAFNOSUPPORT: return EAFNOSUPPORT;
    case WSAEMFILE: return EMFILE;
    case WSAENOBUFS: return ENOBUFS;
    default: return EIO;
    }
}

// Turns the thread's last Winsock error into errno and returns -1 in the caller's type, so each
// wrapper fails the way its POSIX twin does. It must run right after the failing call, before
// anything else can replace that error.
template <typename Result>
Result Failed() {
    errno = ErrnoOf(::WSAGetLastError());
    return static_cast<Result>(-1);
}

}  // namespace

LookupResult LookUp(const std::string& host, const std::string& port, std::vector<Address>& found, std::string& why) {
    StartWinsock();
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* result = nullptr;
    // Host and port are widened to UTF-16 for the wide lookup call.
    const int status = ::GetAddrInfoW(platform::Widen(host).c_str(), platform::Widen(port).c_str(), &hints, &result);
    // Host-not-found, no-data and no-recovery become NotFound with why untouched, as EAI_NONAME,
    // EAI_NODATA and EAI_FAIL do in the POSIX version.
    if (status == WSAHOST_NOT_FOUND || status == WSANO_DATA || status == WSANO_RECOVERY) return LookupResult::NotFound;
    if (status != 0) {
        why = platform::SystemErrorText(static_cast<unsigned long>(status));
        return LookupResult::Failed;
    }
    for (const ADDRINFOW* at = result; at != nullptr; at = at->ai_next) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(at->ai_addr);
        found.push_back({at->ai_family, at->ai_socktype, at->ai_protocol, {bytes, bytes + at->ai_addrlen}});
    }
    ::FreeAddrInfoW(result);
    return LookupResult::Ok;
}

Handle Open(const Address& address) {
    StartWinsock();
    // WSA_FLAG_NO_HANDLE_INHERIT and the FIONBIO call below stand in for the SOCK_CLOEXEC and
    // SOCK_NONBLOCK flags of the POSIX Open.
    const SOCKET socket = ::WSASocketW(address.family, address.type, address.protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return Failed<Handle>();
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, static_cast<long>(FIONBIO), &nonBlocking) != 0) {
        // The error is captured before closesocket, which could replace the last Winsock error.
        const Handle failed = Failed<Handle>();
        ::closesocket(socket);
        return failed;
    }
    return static_cast<Handle>(socket);
}

int Connect(Handle socket, const Address& address) {
    if (::connect(Sock(socket), reinterpret_cast<const sockaddr*>(address.bytes.data()),
                  static_cast<int>(address.bytes.size())) == 0)
        return 0;
    // A non-blocking connect under way says "would block" on Windows.
    const int error = ::WSAGetLastError();
    errno = error == WSAEWOULDBLOCK ? EINPROGRESS : ErrnoOf(error);
    return -1;
}

int PendingError(Handle socket) {
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(Sock(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return ErrnoOf(::WSAGetLastError());
    // SO_ERROR holds a Winsock code, so it is translated like any other failure; 0 stays 0 for a
    // connect that succeeded.
    return error == 0 ? 0 : ErrnoOf(error);
}

int Wait(Handle socket, bool forWriting, int milliseconds) {
    WSAPOLLFD watch{};
    watch.fd = Sock(socket);
    watch.events = static_cast<short>(forWriting ? POLLWRNORM : POLLRDNORM);
    const int ready = ::WSAPoll(&watch, 1, milliseconds);
    if (ready == SOCKET_ERROR) return Failed<int>();
    // A refused connect shows as an error event, not as writable: the caller asks PendingError.
    return ready;
}

long Send(Handle socket, const std::uint8_t* bytes, std::size_t count) {
    // The count is capped at 2^30 so it fits the int that send takes. A larger request sends at
    // most that much, and the caller sees a short count and sends the rest. No flag is needed:
    // Windows raises no signal on a closed peer.
    const int n = ::send(Sock(socket), reinterpret_cast<const char*>(bytes), static_cast<int>(std::min<std::size_t>(count, 1 << 30)), 0);
    return n == SOCKET_ERROR ? Failed<long>() : n;
}

long Receive(Handle socket, std::uint8_t* bytes, std::size_t count) {
    // Same cap as Send, at most 2^30 bytes per call; a return of 0 means the peer closed.
    const int n = ::recv(Sock(socket), reinterpret_cast<char*>(bytes), static_cast<int>(std::min<std::size_t>(count, 1 << 30)), 0);
    return n == SOCKET_ERROR ? Failed<long>() : n;
}

void Close(Handle socket) { ::closesocket(Sock(socket)); }

void TuneForFrames(Handle socket) {
    const BOOL on = TRUE;
    ::setsockopt(Sock(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    ::setsockopt(Sock(socket), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
}

// Windows acknowledges without a delay it could be asked to skip.
void AcknowledgeNow(Handle) {}

}  // namespace korvane::socket_io
