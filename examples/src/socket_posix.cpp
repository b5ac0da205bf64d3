// The loopback sockets on POSIX systems.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "socket.h"

namespace qxexample {
namespace {

// Turns the platform-neutral handle back into the descriptor it was made from.
int Fd(SocketHandle handle) { return static_cast<int>(handle); }

// Takes the error code as an argument rather than reading errno itself, so that callers can save
// errno before a close() that could change it.
[[noreturn]] void Fail(const std::string& what, int error) {
    throw NetError(what + ": " + std::strerror(error));
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Every frame goes out at once (no waiting for an acknowledgement that
// delayed acknowledgement holds back), and no call blocks past a deadline.
void PrepareConnection(int fd) {
    // Sent as a separate run, each frame would otherwise wait behind Nagle's algorithm for the
    // peer's acknowledgement.
    const int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) Fail("cannot set TCP_NODELAY", errno);
    // The current flags are read first so that O_NONBLOCK is added to them rather than replacing
    // them.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) Fail("cannot make the socket non-blocking", errno);
}

}  // namespace

// POSIX has no socket library to start, so both are empty.
SocketLibrary::SocketLibrary() = default;
SocketLibrary::~SocketLibrary() = default;

Socket::~Socket() {
    if (handle_ != kNoSocket) close(Fd(handle_));
}

// The source is left holding kNoSocket, so its destructor closes nothing and the descriptor has
// one owner.
Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this check, a self-move would close the descriptor and then keep it.
    if (this != &other) {
        if (handle_ != kNoSocket) close(Fd(handle_));
        handle_ = std::exchange(other.handle_, kNoSocket);
    }
    return *this;
}

// Returns false when the wait times out. Callers ignore the result and retry the call; once the
// deadline has passed, the next MillisecondsLeft() throws NetTimeout. An EINTR restarts poll with
// the full timeout again.
bool Socket::Wait(bool for_write, int milliseconds) {
    pollfd entry{};
    entry.fd = Fd(handle_);
    entry.events = for_write ? POLLOUT : POLLIN;
    for (;;) {
        const int ready = poll(&entry, 1, milliseconds);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) Fail("cannot wait for the peer", errno);
    }
}

void Socket::SendAll(const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL: a peer that has gone is an error here, not SIGPIPE.
        const ssize_t sent = send(Fd(handle_), at, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // The kernel buffer is full: wait until it drains, or until the deadline runs out,
            // then try again.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                Wait(true, MillisecondsLeft());
                continue;
            }
            Fail("cannot send to the peer", errno);
        }
        // send may take only part of the run; the rest goes out on the next pass.
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

std::size_t Socket::ReceiveUpTo(void* data, std::size_t size) {
    char* at = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = recv(Fd(handle_), at + done, size - done, 0);
        // An orderly close by the peer: the short count tells the caller the stream ended.
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // A peer that closed abruptly is a closed connection.
            if (errno == ECONNRESET) break;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                Wait(false, MillisecondsLeft());
                continue;
            }
            Fail("cannot receive from the peer", errno);
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

Listener::Listener(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) Fail("cannot create a socket", errno);
    handle_ = static_cast<SocketHandle>(fd);
    const int on = 1;
    // Lets a restarted server bind again at once to a port whose earlier connections are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = Loopback(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved before close() can overwrite it.
        const int error = errno;
        close(fd);
        handle_ = kNoSocket;
        Fail("cannot listen on 127.0.0.1:" + std::to_string(port), error);
    }
    socklen_t length = sizeof address;
    // getsockname tells which port the system chose when the port given was 0.
    if (listen(fd, SOMAXCONN) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        close(fd);
        handle_ = kNoSocket;
        Fail("cannot listen on 127.0.0.1:" + std::to_string(port), error);
    }
    port_ = ntohs(address.sin_port);
}

Listener::~Listener() {
    if (handle_ != kNoSocket) close(Fd(handle_));
}

Socket Listener::Accept() {
    for (;;) {
        const int fd = accept(Fd(handle_), nullptr, nullptr);
        if (fd >= 0) {
            // Wrapped in a Socket before PrepareConnection, so that a throw from it still closes
            // the descriptor.
            Socket connection(static_cast<SocketHandle>(fd));
            PrepareConnection(fd);
            return connection;
        }
        // Only EINTR retries. Any other error throws NetError, which qxserver's loop reports
        // before it accepts again.
        if (errno != EINTR) Fail("cannot accept a connection", errno);
    }
}

Socket ConnectLoopback(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) Fail("cannot create a socket", errno);
    // Owned from here, so the failed connect below closes it as the exception unwinds.
    Socket connection(static_cast<SocketHandle>(fd));
    const sockaddr_in address = Loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Fail("cannot connect to 127.0.0.1:" + std::to_string(port), errno);
    }
    PrepareConnection(fd);
    return connection;
}

}  // namespace qxexample
