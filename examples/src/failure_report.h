// What a side says when a connection fails: why, to the peer and to its
// user, with where each mechanism of the negotiation ended.
#pragma once

#include <exception>
#include <string>

#include "gss_handles.h"
#include "socket.h"

namespace qxexample {

struct Side {
    std::string program;  // "qxserver"
    std::string peer;     // "client"
    bool show_log;        // print the whole negotiation log too
};

// Prints on stderr
//   qxserver: error: <the error>                (or: the client refused: ...)
//   qxserver: client: M1 rejected: ...          (the peer's lines, if it sent any)
//   qxserver: M1 rejected: Due to Policy        (this side's)
// and, when asked, the negotiation log on stdout; then tells the peer why
// (unless the peer is the one that refused) in a refusal frame: the error,
// then a line per mechanism.
void ReportFailure(const Side& side, const std::exception& error, const Context& context, Socket& socket);

}  // namespace qxexample
