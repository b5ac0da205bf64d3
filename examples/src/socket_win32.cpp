// The loopback sockets on Windows (Winsock 2.2).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <string>
#include <utility>

#include "socket.h"

namespace qxexample {
namespace {

// Turns the platform-neutral handle back into the Winsock SOCKET it was made from.
SOCKET Sock(SocketHandle handle) { return static_cast<SOCKET>(handle); }

// Produces "reason (code)". Trailing CR, LF, spaces and periods are stripped so that the text fits
// after "what: ". For example, "Access denied.\r\n" with code 5 becomes "Access denied (5)". When
// the system has no text, the result is "error (5)".
std::string SystemText(int error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    // FORMAT_MESSAGE_ALLOCATE_BUFFER made the system allocate `text`, so it is released with
    // LocalFree.
    if (text != nullptr) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' ||
                               result.back() == '.')) {
        result.pop_back();
    }
    return (result.empty() ? std::string("error") : result) + " (" + std::to_string(error) + ")";
}

// Takes the code as an argument so that callers can read WSAGetLastError before a closesocket that
// may reset it.
[[noreturn]] void Fail(const std::string& what, int error) { throw NetError(what + ": " + SystemText(error)); }

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Every frame goes out at once (no waiting for an acknowledgement that
// delayed acknowledgement holds back), and no call blocks past a deadline.
void PrepareConnection(SOCKET s) {
    // setsockopt on Winsock takes a const char* to the option value, hence the cast of the BOOL.
    const BOOL on = TRUE;
    if (setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        Fail("cannot set TCP_NODELAY", WSAGetLastError());
    }
    // A nonzero value for FIONBIO turns non-blocking mode on.
    u_long non_blocking = 1;
    if (ioctlsocket(s, FIONBIO, &non_blocking) != 0) Fail("cannot make the socket non-blocking", WSAGetLastError());
}

// Send and receive take int lengths.
constexpr std::size_t kChunk = 1u << 20;

}  // namespace

// WSAStartup returns its error code directly; WSAGetLastError cannot be used before Winsock has
// started.
SocketLibrary::SocketLibrary() {
    WSADATA data;
    const int error = WSAStartup(MAKEWORD(2, 2), &data);
    if (error != 0) Fail("cannot start Winsock", error);
}

// Each successful WSAStartup is matched by one WSACleanup. The class cannot be copied, so the two
// stay paired.
SocketLibrary::~SocketLibrary() { WSACleanup(); }

Socket::~Socket() {
    if (handle_ != kNoSocket) closesocket(Sock(handle_));
}

Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, kNoSocket)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoSocket) closesocket(Sock(handle_));
        handle_ = std::exchange(other.handle_, kNoSocket);
    }
    return *this;
}

// Winsock ignores select's first argument, so 0 is passed. A negative timeout passes no timeval,
// which waits without limit. 1500 ms becomes 1 s and 500000 µs. Unlike the POSIX version, there is
// no EINTR loop here.
bool Socket::Wait(bool for_write, int milliseconds) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(Sock(handle_), &set);
    timeval timeout{};
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    const int ready = select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, nullptr,
                             milliseconds < 0 ? nullptr : &timeout);
    if (ready == SOCKET_ERROR) Fail("cannot wait for the peer", WSAGetLastError());
    return ready > 0;
}

void Socket::SendAll(const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // Each call sends at most kChunk bytes so that the length fits an int; 3 MiB goes out in
        // at least three calls.
        const int sent = send(Sock(handle_), at, static_cast<int>(size < kChunk ? size : kChunk), 0);
        if (sent == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            // The buffer is full: wait, then retry. After a timed-out wait, the retry reaches
            // MillisecondsLeft() again, which throws NetTimeout once the deadline has passed.
            if (error == WSAEWOULDBLOCK) {
                Wait(true, MillisecondsLeft());
                continue;
            }
            Fail("cannot send to the peer", error);
        }
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

std::size_t Socket::ReceiveUpTo(void* data, std::size_t size) {
    char* at = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // Capped at kChunk, as in SendAll, so that the length fits recv's int.
        const std::size_t want = size - done < kChunk ? size - done : kChunk;
        const int got = recv(Sock(handle_), at + done, static_cast<int>(want), 0);
        // An orderly close by the peer ends the loop with a short count.
        if (got == 0) break;
        if (got == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                Wait(false, MillisecondsLeft());
                continue;
            }
            // A peer that closed abruptly is a closed connection, as on POSIX.
            if (error == WSAECONNRESET) break;
            Fail("cannot receive from the peer", error);
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

Listener::Listener(std::uint16_t port) {
    // SO_REUSEADDR is not set here, unlike on POSIX.
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) Fail("cannot create a socket", WSAGetLastError());
    handle_ = static_cast<SocketHandle>(s);
    sockaddr_in address = Loopback(port);
    int length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, SOMAXCONN) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The error is read before closesocket, which could replace it. A failure in bind, listen
        // or getsockname leaves no socket open.
        const int error = WSAGetLastError();
        closesocket(s);
        handle_ = kNoSocket;
        Fail("cannot listen on 127.0.0.1:" + std::to_string(port), error);
    }
    // getsockname filled in the port that the system chose when `port` was 0.
    port_ = ntohs(address.sin_port);
}

Listener::~Listener() {
    if (handle_ != kNoSocket) closesocket(Sock(handle_));
}

Socket Listener::Accept() {
    // Any failure throws, with no retry; qxserver's loop catches the NetError and accepts again.
    const SOCKET s = accept(Sock(handle_), nullptr, nullptr);
    if (s == INVALID_SOCKET) Fail("cannot accept a connection", WSAGetLastError());
    // Owned before PrepareConnection, so that a throw from it closes the socket.
    Socket connection(static_cast<SocketHandle>(s));
    PrepareConnection(s);
    return connection;
}

Socket ConnectLoopback(std::uint16_t port) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) Fail("cannot create a socket", WSAGetLastError());
    Socket connection(static_cast<SocketHandle>(s));
    const sockaddr_in address = Loopback(port);
    // connect runs while the socket still blocks; it is made non-blocking only after it has
    // connected.
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Fail("cannot connect to 127.0.0.1:" + std::to_string(port), WSAGetLastError());
    }
    PrepareConnection(s);
    return connection;
}

}  // namespace qxexample
