// The deadlines of a connection, the same on every platform.
#include <string>

#include "socket.h"

namespace qxexample {
namespace {

// Writes milliseconds as seconds with trailing zeros dropped. Adding 1000 before taking the last
// three digits keeps the leading zeros: 1050 gives "1" and "050", then "05", so the result is
// "1.05 s". 30000 gives "30 s".
std::string Seconds(std::chrono::milliseconds span) {
    const auto ms = span.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

}  // namespace

void Socket::SetLimits(std::chrono::milliseconds frame, Clock::time_point connection_end) {
    frame_limit_ = frame;
    connection_end_ = connection_end;
}

void Socket::StartFrame() {
    const Clock::time_point now = Clock::now();
    // When the connection ends sooner than a full frame limit from now, the deadline is the
    // connection's end. connection_bound_ records this so that the timeout message names the right
    // limit.
    const bool frame_fits = connection_end_ - now > frame_limit_;
    connection_bound_ = !frame_fits;
    deadline_ = frame_fits ? now + frame_limit_ : connection_end_;
}

int Socket::MillisecondsLeft() const {
    // -1 stands for no deadline; Wait passes it on as an unbounded wait.
    if (deadline_ == Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
        throw NetTimeout(connection_bound_ ? std::string("the connection ran out of its time")
                                         : "the peer took more than " + Seconds(frame_limit_) + " over one frame");
    }
    // Clamped to INT_MAX because poll and select take an int of milliseconds.
    return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

}  // namespace qxexample
