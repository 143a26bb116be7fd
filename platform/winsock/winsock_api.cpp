// The WinSock calls: start and clean-up, the sockets and their errors, byte
// order and addresses.
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/winsock.h"
#include "window/window_state.h"
#include "winsock/posix_socket.h"
#include "winsock/winsock_state.h"

namespace {

// Kept per thread, so one thread's failure does not change what another thread's WSAGetLastError
// reports.
thread_local int t_lastError = 0;

// Returns SOCKET_ERROR so that callers can write return Fail(code).
int Fail(int error) {
    t_lastError = error;
    return SOCKET_ERROR;
}

// The entry of a socket when WinSock is started and the socket exists; else
// the error is set and null returned.
SocketEntry* Usable(SOCKET s) {
    // The caller holds the WinSock mutex. The startup count is checked first, so WSANOTINITIALISED
    // takes precedence over WSAENOTSOCK.
    WinSockState& w = WinSock();
    if (w.startups == 0) {
        t_lastError = WSANOTINITIALISED;
        return nullptr;
    }
    SocketEntry* e = FindSocketLocked(s);
    if (e == nullptr) t_lastError = WSAENOTSOCK;
    return e;
}

// Reads an IPv4 address of at least sockaddr_in's size.
bool ReadAddress(const sockaddr* address, int length, std::uint32_t* ip, std::uint16_t* port, int* error) {
    // A longer buffer is accepted, and only its first sockaddr_in is read.
    if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in))) {
        *error = WSAEFAULT;
        return false;
    }
    sockaddr_in in;
    // Copying avoids reading the caller's bytes through a pointer of another type or alignment.
    std::memcpy(&in, address, sizeof in);
    if (in.sin_family != AF_INET) {
        *error = WSAEAFNOSUPPORT;
        return false;
    }
    *ip = in.sin_addr.S_un.S_addr;
    *port = in.sin_port;
    return true;
}

void WriteAddress(std::uint32_t ip, std::uint16_t port, sockaddr* address, int* length) {
    // A missing or too small buffer is left untouched without an error. Callers that must report
    // WSAEFAULT check for it before calling.
    if (address == nullptr || length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) return;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = port;
    in.sin_addr.S_un.S_addr = ip;
    std::memcpy(address, &in, sizeof in);
    *length = sizeof in;
}

// Under the mutex: forgets a socket's selection and takes its messages still
// queued out of the queue.
void DropSelectionLocked(SOCKET s, SocketEntry& e) {
    // The selected counter counts sockets with non-zero events. Decrementing only when events are
    // set keeps the count right if this runs twice for the same socket.
    if (e.events != 0) {
        --WinSock().selected;
        PlatformRemoveQueuedMessages(e.window, e.message, s);
    }
    e.events = 0;
    e.window = nullptr;
    e.readArmed = e.writeArmed = e.acceptArmed = false;
}

}  // namespace

WinSockState& WinSock() {
    static WinSockState& state = *new WinSockState;  // never destroyed
    return state;
}

// The caller holds the WinSock mutex.
SocketEntry* FindSocketLocked(SOCKET s) {
    auto& sockets = WinSock().sockets;
    auto it = sockets.find(s);
    return it == sockets.end() ? nullptr : &it->second;
}

int WSAStartup(WORD versionRequested, WSADATA* data) {
    // The low byte is the major version and the high byte the minor. 0x0101 (1.1) and 0x0202 (2.2)
    // are accepted, and 0x0001 (1.0) is rejected.
    int major = versionRequested & 0xFF;
    int minor = versionRequested >> 8;
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    if (data == nullptr) return WSAEFAULT;
    *data = WSADATA{};
    data->wVersion = MAKEWORD(1, 1);
    data->wHighVersion = MAKEWORD(1, 1);
    std::strcpy(data->szDescription, "WinSock 1.1 over TCP sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 0x7FFF;
    std::lock_guard lock(WinSock().mutex);
    ++WinSock().startups;
    return 0;
}

// Each WSAStartup needs its own WSACleanup. Only the last one closes every socket, dropping its
// selection and queued messages first.
int WSACleanup() {
    WinSockState& w = WinSock();
    std::lock_guard lock(w.mutex);
    if (w.startups == 0) return Fail(WSANOTINITIALISED);
    if (--w.startups > 0) return 0;
    for (auto& [s, e] : w.sockets) {
        DropSelectionLocked(s, e);
        posix_socket::Close(e.fd);
    }
    w.sockets.clear();
    return 0;
}

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

// Only IPv4 TCP stream sockets are made. The posix_socket layer returns a negated WinSock error
// code on failure, which is why -fd is passed to Fail.
SOCKET socket(int family, int type, int protocol) {
    WinSockState& w = WinSock();
    std::lock_guard lock(w.mutex);
    if (w.startups == 0) {
        Fail(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (family != AF_INET) {
        Fail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
        Fail(WSAEINVAL);
        return INVALID_SOCKET;
    }
    int fd = posix_socket::Create();
    if (fd < 0) {
        Fail(-fd);
        return INVALID_SOCKET;
    }
    // Socket handles step by 4 from the counter, and the entry's other fields start at their
    // defaults.
    SOCKET s = w.nextSocket;
    w.nextSocket += 4;
    w.sockets[s].fd = fd;
    return s;
}

int bind(SOCKET s, const sockaddr* address, int length) {
    std::lock_guard lock(WinSock().mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    std::uint32_t ip;
    std::uint16_t port;
    int error;
    if (!ReadAddress(address, length, &ip, &port, &error)) return Fail(error);
    int r = posix_socket::Bind(e->fd, ip, port);
    return r < 0 ? Fail(-r) : 0;
}

int listen(SOCKET s, int backlog) {
    std::lock_guard lock(WinSock().mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    if (e->connected || e->connecting) return Fail(WSAEISCONN);
    // The backlog is at least 1, so 0 or a negative value becomes 1.
    int r = posix_socket::Listen(e->fd, backlog < 1 ? 1 : backlog);
    if (r < 0) return Fail(-r);
    e->listening = true;
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
    WinSockState& w = WinSock();
    int fd;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    // A copy of the listener's entry, because the map entry may be changed or erased while accept
    // blocks without the mutex.
    SocketEntry listener;
    {
        std::lock_guard lock(w.mutex);
        SocketEntry* e = Usable(s);
        if (e == nullptr) return INVALID_SOCKET;
        if (!e->listening) {
            Fail(WSAEINVAL);
            return INVALID_SOCKET;
        }
        // Re-arms FD_ACCEPT, so a selected listener reports the next waiting connection.
        e->acceptArmed = true;
        listener = *e;
    }
    // A blocking accept waits without the mutex, so other sockets stay usable.
    fd = posix_socket::Accept(listener.fd, &ip, &port);
    if (fd < 0) {
        Fail(-fd);
        return INVALID_SOCKET;
    }
    std::lock_guard lock(w.mutex);
    // The listener may have been closed during the wait; in that case nothing is posted for it.
    if (SocketEntry* still = FindSocketLocked(s)) PostAcceptIfWaitingLocked(s, *still);
    // The accepted socket inherits blocking mode from the listener as it was when accept was
    // called. If switching fails, the new connection is closed and not returned.
    if (listener.nonBlocking && posix_socket::SetNonBlocking(fd) < 0) {
        posix_socket::Close(fd);
        Fail(WSAENOBUFS);
        return INVALID_SOCKET;
    }
    SOCKET client = w.nextSocket;
    w.nextSocket += 4;
    SocketEntry& e = w.sockets[client];
    e.fd = fd;
    e.connected = true;
    e.nonBlocking = listener.nonBlocking;
    // The accepted socket has the listening socket's selection.
    if (listener.events != 0) {
        e.window = listener.window;
        e.message = listener.message;
        e.events = listener.events;
        // Both read and write are armed, so the new socket reports what holds for it from the
        // start.
        e.readArmed = e.writeArmed = true;
        ++w.selected;
    }
    // The peer address is written only when the caller's buffer has room for it.
    WriteAddress(ip, port, address, length);
    return client;
}

// The connecting and listening states are rejected before the address is read, so those errors
// take precedence over a bad address.
int connect(SOCKET s, const sockaddr* address, int length) {
    std::lock_guard lock(WinSock().mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    if (e->connected) return Fail(WSAEISCONN);
    if (e->connecting) return Fail(WSAEALREADY);
    if (e->listening) return Fail(WSAEINVAL);
    std::uint32_t ip;
    std::uint16_t port;
    int error;
    if (!ReadAddress(address, length, &ip, &port, &error)) return Fail(error);
    int r = posix_socket::Connect(e->fd, ip, port);
    // A blocking socket is connected only when the call succeeds.
    if (!e->nonBlocking) {
        if (r < 0) return Fail(-r);
        e->connected = true;
        return 0;
    }
    // Without blocking, a connect always goes on in the background and ends
    // with FD_CONNECT, even one the system finished or refused at once.
    e->connecting = true;
    // An immediate failure code is kept in connectError to be reported with FD_CONNECT. A
    // would-block result stores 0.
    e->connectError = r < 0 && r != -WSAEWOULDBLOCK ? -r : 0;
    return Fail(WSAEWOULDBLOCK);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    std::lock_guard lock(WinSock().mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    // It is armed before any check, so even a recv that fails re-enables FD_READ.
    e->readArmed = true;  // recv re-enables FD_READ, whatever it finds
    if (!e->connected) return Fail(WSAENOTCONN);
    // MSG_PEEK is the only flag allowed. A null buffer is accepted only with a length of 0.
    if (length < 0 || (buffer == nullptr && length > 0) || (flags & ~MSG_PEEK) != 0) return Fail(WSAEINVAL);
    long n = posix_socket::Receive(e->fd, buffer, static_cast<std::size_t>(length), (flags & MSG_PEEK) != 0);
    // Errors other than would-block are kept as closeError.
    if (n < 0 && n != -WSAEWOULDBLOCK) e->closeError = static_cast<int>(-n);
    // After a peek this holds the bytes still waiting; after a plain read it is -1.
    e->peekedWaiting = (flags & MSG_PEEK) != 0 ? posix_socket::Waiting(e->fd) : -1;
    if (n < 0) return Fail(static_cast<int>(-n));
    return static_cast<int>(n);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    std::lock_guard lock(WinSock().mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    if (!e->connected) return Fail(WSAENOTCONN);
    // Send takes no flags.
    if (length < 0 || (buffer == nullptr && length > 0) || flags != 0) return Fail(WSAEINVAL);
    long n = posix_socket::Send(e->fd, buffer, static_cast<std::size_t>(length));
    // Only a would-block result arms FD_WRITE; a partial send does not.
    if (n == -WSAEWOULDBLOCK) e->writeArmed = true;  // FD_WRITE once it takes data again
    if (n < 0) return Fail(static_cast<int>(-n));
    return static_cast<int>(n);
}

int closesocket(SOCKET s) {
    WinSockState& w = WinSock();
    std::lock_guard lock(w.mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    // The selection is dropped first, so the socket's queued messages are removed. The entry is
    // erased even when the close fails, and that failure is still returned.
    DropSelectionLocked(s, *e);
    int r = posix_socket::Close(e->fd);
    w.sockets.erase(s);
    return r < 0 ? Fail(-r) : 0;
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
    std::lock_guard lock(WinSock().mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    if (address == nullptr || length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    std::uint32_t ip;
    std::uint16_t port;
    int r = posix_socket::LocalName(e->fd, &ip, &port);
    if (r < 0) return Fail(-r);
    WriteAddress(ip, port, address, length);
    return 0;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events) {
    WinSockState& w = WinSock();
    std::lock_guard lock(w.mutex);
    SocketEntry* e = Usable(s);
    if (e == nullptr) return SOCKET_ERROR;
    // The window check takes the window mutex while the WinSock mutex is held.
    if (events != 0 && !IsWindow(window)) return Fail(WSAEINVAL);
    // Any call makes the socket non-blocking, including one with no events, and it stays
    // non-blocking after the selection is cancelled.
    if (!e->nonBlocking) {
        int r = posix_socket::SetNonBlocking(e->fd);
        if (r < 0) return Fail(-r);
        e->nonBlocking = true;
    }
    if (events == 0) {
        DropSelectionLocked(s, *e);
        return 0;
    }
    // Only a first selection is counted. A second call replaces the window, message and events.
    if (e->events == 0) ++w.selected;
    e->window = window;
    e->message = message;
    e->events = events;
    // A new selection reports again what holds now (FD_CLOSE excepted, which
    // comes once in the socket's life).
    e->readArmed = e->writeArmed = e->acceptArmed = true;
    return 0;
}

std::uint16_t htons(std::uint16_t value) {
    // Bytes are swapped only on little-endian hosts, so 0x1234 becomes 0x3412. ntohs reuses this,
    // since swapping twice restores the value.
    if constexpr (std::endian::native == std::endian::little) return static_cast<std::uint16_t>((value << 8) | (value >> 8));
    return value;
}
std::uint16_t ntohs(std::uint16_t value) { return htons(value); }

std::uint32_t htonl(std::uint32_t value) {
    // On little-endian hosts the byte order is reversed, so 0x01020304 becomes 0x04030201.
    if constexpr (std::endian::native == std::endian::little)
        return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
    return value;
}
std::uint32_t ntohl(std::uint32_t value) { return htonl(value); }

std::uint32_t inet_addr(const char* text) {
    if (text == nullptr) return INADDR_NONE;
    unsigned char bytes[4];
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (*p < '0' || *p > '9') return INADDR_NONE;
        int value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            if (++digits > 3 || value > 255) return INADDR_NONE;
        }
        bytes[part] = static_cast<unsigned char>(value);
        // Each of the first three parts must be followed by a dot; the pointer then moves past it.
        if (part < 3 && *p++ != '.') return INADDR_NONE;
    }
    if (*p != '\0') return INADDR_NONE;
    std::uint32_t address;
    std::memcpy(&address, bytes, sizeof address);  // the bytes in wire order
    return address;
}
