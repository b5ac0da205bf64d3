// TCP on the loopback interface, the little the example programs need: one
// listening socket, connected sockets that send and receive whole byte
// runs, and the platform's socket library kept started. One source file per
// platform implements it (socket_posix.cpp, socket_win32.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qxexample {

// A failed socket call, with the system's reason in the message.
class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A deadline passed before the peer sent or took what was due.
class NetTimeout : public NetError {
public:
    using NetError::NetError;
};

using Clock = std::chrono::steady_clock;

// How long one frame may take to come in or go out unless a program sets
// its own limit, so that a peer that stalls can never hang a program.
constexpr std::chrono::seconds kDefaultFrameLimit{30};

// Keeps the platform's socket library started while it lives (Winsock on
// Windows; nothing to do on POSIX systems).
class SocketLibrary {
public:
    SocketLibrary();
    ~SocketLibrary();
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
};

using SocketHandle = std::uintptr_t;
constexpr SocketHandle kNoSocket = ~SocketHandle(0);

// A connected socket; closed when it goes. It has TCP_NODELAY set and
// works without blocking underneath: every send and receive waits at most
// until the current frame's deadline, which is the earlier of the frame
// limit counted from StartFrame() and the end of the connection's time.
class Socket {
public:
    Socket() = default;
    explicit Socket(SocketHandle handle) : handle_(handle) {}
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // The limits of one frame and of the whole connection (Clock's maximum
    // for none); they apply from the next StartFrame().
    void SetLimits(std::chrono::milliseconds frame, Clock::time_point connection_end);
    // A frame starts: its deadline is counted from now.
    void StartFrame();

    // Sends every byte or throws (also when the deadline passes).
    void SendAll(const void* data, std::size_t size);
    // Reads until `size` bytes have come or the peer has closed the
    // connection; returns the count read (less than `size` only when the
    // peer closed). Throws on an error or when the deadline passes.
    std::size_t ReceiveUpTo(void* data, std::size_t size);

private:
    // Milliseconds left before the deadline; throws the timeout when none.
    int MillisecondsLeft() const;
    // Waits until the socket can be written (or read); false when the time
    // ran out first.
    bool Wait(bool for_write, int milliseconds);

    SocketHandle handle_ = kNoSocket;
    std::chrono::milliseconds frame_limit_ = kDefaultFrameLimit;
    Clock::time_point connection_end_ = Clock::time_point::max();
    Clock::time_point deadline_ = Clock::time_point::max();
    bool connection_bound_ = false;  // the connection's end comes before the frame's
};

// A socket listening on 127.0.0.1 only.
class Listener {
public:
    // Port 0 lets the system choose; Port() tells which it chose.
    explicit Listener(std::uint16_t port);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t Port() const { return port_; }
    Socket Accept();

private:
    SocketHandle handle_ = kNoSocket;
    std::uint16_t port_ = 0;
};

// Connects to 127.0.0.1:port.
Socket ConnectLoopback(std::uint16_t port);

}  // namespace qxexample
