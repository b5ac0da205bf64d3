/*
 * Implements the length-prefixed frames on a Socket. SendFrame and SendRefusal write a 4-byte
 * big-endian word and then the payload. ReceiveFrame reads the word, tells a refusal apart from a
 * data frame, and reads the payload through ReceivePayload. Every send and receive begins with
 * socket.StartFrame().
 */
#include "framing.h"

namespace qxexample {
namespace {

// The most significant byte comes first; for example, 300 (0x12C) gives the bytes 00 00 01 2C.
// Each char cast keeps the low 8 bits of its shift.
std::string LengthWord(std::uint32_t size) {
    return {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
            static_cast<char>(size)};
}

std::string Printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes other than line feed, and bytes above 0x7E, become '?'; for example,
        // "a\tb" becomes "a?b".
        if ((byte < 0x20 && byte != '\n') || byte > 0x7E) c = '?';
    }
    return shown;
}

std::string ReceivePayload(Socket& socket, std::uint32_t size, const std::string& what) {
    std::string payload(size, '\0');
    // A zero-length payload skips the receive, so &payload[0] is taken only when the string has
    // bytes. Fewer bytes than announced means the peer closed the connection.
    const std::size_t body = size ? socket.ReceiveUpTo(&payload[0], size) : 0;
    if (body < size) {
        throw NetError("the peer closed the connection inside the " + what + " (" + std::to_string(body) + " of " +
                       std::to_string(size) + " bytes)");
    }
    return payload;
}

}  // namespace

PeerRefused::PeerRefused(const std::string& reason)
    : NetError("the peer refused: " + Printable(reason)), reason_(Printable(reason)) {}

void SendFrame(Socket& socket, const std::string& payload) {
    if (payload.size() > kMaxFrameSize) {
        throw NetError("cannot send a frame of " + std::to_string(payload.size()) + " bytes: the limit is " +
                       std::to_string(kMaxFrameSize));
    }
    // The size check above ensures this cast cannot truncate.
    const std::string frame = LengthWord(static_cast<std::uint32_t>(payload.size())) + payload;
    socket.StartFrame();
    socket.SendAll(frame.data(), frame.size());
}

void SendRefusal(Socket& socket, const std::string& reason) noexcept {
    try {
        // Cutting the reason to kMaxRefusalSize keeps the length within what ReceiveFrame accepts
        // as a refusal.
        const std::string text = reason.substr(0, kMaxRefusalSize);
        const std::string frame = LengthWord(kRefusalFlag | static_cast<std::uint32_t>(text.size())) + text;
        // The one-second limit stops a peer that no longer reads from holding up a side that is
        // already failing; any exception here is swallowed.
        socket.SetLimits(std::chrono::seconds(1), Clock::time_point::max());
        socket.StartFrame();
        socket.SendAll(frame.data(), frame.size());
    } catch (const std::exception&) {
        // The reason is still reported on this side.
    }
}

std::string ReceiveFrame(Socket& socket, const std::string& what) {
    try {
        socket.StartFrame();
        unsigned char header[4];
        const std::size_t got = socket.ReceiveUpTo(header, sizeof header);
        if (got == 0) throw NetError("the peer closed the connection before the " + what);
        if (got < sizeof header) {
            throw NetError("the peer closed the connection inside the length of the " + what + " (" +
                           std::to_string(got) + " of 4 bytes)");
        }
        const std::uint32_t word = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                                   (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
        // A refusal needs both the flag and a length of at most kMaxRefusalSize. For example,
        // 0x80000010 is a 16-byte refusal, while 0x80002000 falls through and fails the frame-size
        // check below.
        if ((word & kRefusalFlag) != 0 && (word & ~kRefusalFlag) <= kMaxRefusalSize) {
            throw PeerRefused(ReceivePayload(socket, word & ~kRefusalFlag, "refusal"));
        }
        if (word > kMaxFrameSize) {
            throw NetError("the " + what + " announces " + std::to_string(word) + " bytes, more than the limit of " +
                           std::to_string(kMaxFrameSize));
        }
        return ReceivePayload(socket, word, what);
    } catch (const NetTimeout& e) {
        // Only timeouts are rethrown, still as NetTimeout so callers can catch them separately,
        // with the frame's name appended; other errors pass through unchanged.
        throw NetTimeout(std::string(e.what()) + " (waiting for the " + what + ")");
    }
}

}  // namespace qxexample
