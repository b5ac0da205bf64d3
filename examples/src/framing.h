// The frames both programs exchange: a 4-byte big-endian length word, then
// that many bytes. An empty frame carries no token.
//
// A length word with its top bit set is a refusal: the low 31 bits give the
// length of a plain-text reason (at most kMaxRefusalSize bytes) that a side
// sends just before it closes a connection it gives up on. Tokens and
// messages never come near that bit (kMaxFrameSize), so an honest exchange
// never carries one, and a peer that does not know the kind sees a length
// above its limit: a clear error, never a token misread.
#pragma once

#include <cstdint>
#include <string>

#include "socket.h"

namespace qxexample {

// No token or message of the exchange comes near this; a larger length is
// refused before anything is allocated.
constexpr std::uint32_t kMaxFrameSize = 1u << 20;
constexpr std::uint32_t kRefusalFlag = 0x80000000u;
constexpr std::uint32_t kMaxRefusalSize = 4096;

// The peer gave up and said why (the reason, with anything but printable
// ASCII and line feeds shown as '?').
class PeerRefused : public NetError {
public:
    explicit PeerRefused(const std::string& reason);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// Sends one frame in one write (throws for a payload above kMaxFrameSize).
void SendFrame(Socket& socket, const std::string& payload);

// Tells the peer why this side gives up, cut to kMaxRefusalSize bytes;
// best effort within a second: a peer that has gone or stopped reading is
// no longer told anything.
void SendRefusal(Socket& socket, const std::string& reason) noexcept;

// Receives one frame; `what` names it in the errors ("negotiation token",
// "wrapped message"). A connection closed before or inside the frame, a
// length above kMaxFrameSize and a deadline passed are errors; a refusal
// is thrown as PeerRefused.
std::string ReceiveFrame(Socket& socket, const std::string& what);

}  // namespace qxexample
