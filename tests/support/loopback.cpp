/*
 * Gives tests loopback TCP sockets and a one-thread HTTP server whose socket waits end on a lack
 * of progress rather than on a fixed time. Each socket operation polls through WaitFor against a
 * deadline from FromNow, and every transfer that moves bytes pushes that deadline on again, so a
 * slow but moving exchange goes on while a stalled one gives up after the no-progress limit.
 * LoopbackHttpServer listens on a free port, reads each request head and its Content-Length body,
 * records it under a mutex for Requests, and sends what the responder returns; its destructor
 * stops it through a pipe. PumpUntil applies the same deadline rule to a loop of caller steps.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// One no-progress limit ahead on the clock the waits measure, which may be the hand-moved one.
Clock::time_point FromNow() { return NoProgressNow() + NoProgressLimit(); }

// Waits for `events` on fd until the deadline, looking at the clock every
// 10 ms, for a test may move it by hand.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - NoProgressNow()).count();
        pollfd p{fd, events, 0};
        // The slice is clamped to 0..10 ms: with 250 ms left poll waits 10 ms, with -5 ms left it
        // waits 0, so a hand-moved clock passing the deadline is noticed within 10 ms.
        int r = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 10)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
        // Checked after the poll, so a deadline already passed still gives the fd one zero-time
        // look.
        if (left <= 0) return false;
    }
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    // Port 0 lets bind choose a free port, which Listen relies on.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The value of a Content-Length line in a request head, or 0.
std::size_t ContentLengthOf(const std::string& head) {
    std::size_t at = head.find("Content-Length:");
    // 15 is the length of "Content-Length:" and strtoul skips the spaces after it; the match is
    // case-sensitive, the first one in the head wins, and a value without digits gives 0.
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
}

}  // namespace

LoopbackSocket& LoopbackSocket::operator=(LoopbackSocket&& other) noexcept {
    // Without this guard a self-move would close the very fd it keeps.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

LoopbackSocket LoopbackSocket::Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    // A failed connect closes the fd and yields a socket holding -1.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        fd = -1;
    }
    return LoopbackSocket(fd);
}

LoopbackSocket LoopbackSocket::Listen() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)) {
        ::close(fd);
        fd = -1;
    }
    return LoopbackSocket(fd);
}

// -1 when getsockname fails, as it does on a socket holding -1.
int LoopbackSocket::LocalPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return -1;
    return ntohs(a.sin_port);
}

LoopbackSocket LoopbackSocket::Accept() const {
    // A socket holding -1 if no connection comes within the limit or accept4 fails.
    if (!WaitFor(fd_, POLLIN, FromNow())) return LoopbackSocket();
    return LoopbackSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
}

bool LoopbackSocket::SendAll(const std::string& bytes) const {
    auto deadline = FromNow();
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(fd_, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE;
        // MSG_DONTWAIT keeps the send from blocking past the deadline, and EAGAIN or EINTR just
        // loops back to the wait.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            deadline = FromNow();
        }
    }
    return true;
}

std::string LoopbackSocket::ReceiveExactly(std::size_t n) const {
    auto deadline = FromNow();
    std::string out;
    char buffer[65536];
    while (out.size() < n && WaitFor(fd_, POLLIN, deadline)) {
        // Never asks for more than is still missing, so bytes past `n` stay in the socket for the
        // next read.
        ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), MSG_DONTWAIT);
        // An orderly close by the peer ends the read early and returns the shorter string.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
            deadline = FromNow();
        }
    }
    return out;
}

std::string LoopbackSocket::ReceiveHead() const {
    auto deadline = FromNow();
    std::string out;
    char byte;
    auto ended = [&] {
        return out.ends_with("\r\n\r\n") || out.ends_with("\n\n");
    };
    while (!ended() && WaitFor(fd_, POLLIN, deadline)) {
        // One byte at a time, so nothing past the blank line is taken and the body stays for
        // ReceiveExactly.
        ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
        if (got > 0) {
            out += byte;
            deadline = FromNow();
        }
    }
    return out;
}

std::string LoopbackSocket::ReceiveToEnd() const {
    auto deadline = FromNow();
    std::string out;
    char buffer[65536];
    // Ends on the peer's close, an error, or a whole limit with nothing arriving, and returns what
    // came by then.
    while (WaitFor(fd_, POLLIN, deadline)) {
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
            deadline = FromNow();
        }
    }
    return out;
}

bool LoopbackSocket::PeerEnded() const {
    if (!WaitFor(fd_, POLLIN, FromNow())) return false;
    char byte;
    // Peeks, so pending data stays unread; 0 is an orderly close and a negative result an error
    // such as a reset.
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

void LoopbackSocket::ShutdownWrite() const { ::shutdown(fd_, SHUT_WR); }

void LoopbackSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LoopbackSocket::Abort() {
    if (fd_ < 0) return;
    // Lingering on with a zero time makes close drop unsent data and reset the connection instead
    // of ending it in order.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    Close();
}

LoopbackHttpServer::LoopbackHttpServer(Responder respond)
    : respond_(std::move(respond)), listener_(LoopbackSocket::Listen()) {
    port_ = listener_.LocalPort();
    // On failure both ends are -1, which poll ignores and the destructor skips.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    // Started last, so Run finds the responder, listener, port and pipe already set.
    thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    if (stopPipe_[1] >= 0) {
        char stop = 1;
        // One byte wakes Run's poll at once; the pipe is closed only after the join, so Run never
        // polls a closed fd.
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &stop, 1);
    }
    thread_.join();
    for (int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::Run() {
    for (;;) {
        // A connection, or the word to stop. The destructor always gives that
        // word; the slice only keeps this wait bounded as well.
        pollfd p[2] = {{stopPipe_[0], POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
        int r = ::poll(p, 2, 1000);
        if (r < 0 && errno == EINTR) continue;
        // The stop byte is checked before the listener, so a pending connection cannot delay the
        // stop.
        if (r < 0 || (p[0].revents & POLLIN) != 0) return;
        if (r == 0) continue;
        LoopbackSocket client(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) continue;
        std::string request = client.ReceiveHead();
        // With no Content-Length the count is 0 and nothing more is read.
        request += client.ReceiveExactly(ContentLengthOf(request));
        {
            std::lock_guard lock(mutex_);
            // Recorded before the responder runs, so Requests already shows it while the answer is
            // built.
            requests_.push_back(request);
        }
        Answer answer = respond_(request);
        client.SendAll(answer.bytes);
        // The whole request was read, so closing ends the connection in
        // order (a reset only when asked for).
        if (answer.abort)
            client.Abort();
        else
            client.Close();
    }
}

bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
               const std::function<std::uint64_t()>& progress) {
    // Without a progress function the deadline stays fixed from the start; with one, each change
    // of its value renews it, and false comes once neither done nor progress has moved for the
    // limit.
    auto deadline = FromNow();
    std::uint64_t last = progress ? progress() : 0;
    while (!done()) {
        if (progress && progress() != last) {
            last = progress();
            deadline = FromNow();
        }
        if (NoProgressNow() > deadline) return false;
        step();
        std::this_thread::yield();
    }
    return true;
}
