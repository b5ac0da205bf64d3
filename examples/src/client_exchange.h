// The client's side of a connection: the negotiation, then the messages
// (qxclient's whole exchange, also driven by the server-load benchmark).
#pragma once

#include <string>

#include "gss_handles.h"
#include "socket.h"

namespace qxexample {

struct ClientReport {
    bool print;     // the report lines on stdout ("selected mechanism: ...")
    bool show_log;  // and the negotiation log after the negotiation
};

// A credential for the client whose name carries the logon data (name type
// GSS_C_NT_QXAT_MECHDATA_UTF8).
void AcquireLogonCredential(gssp_OID nego, const std::string& logon, Credential& cred);

// Throws on any failure; `context` keeps what was established for the
// failure report.
void ClientExchange(Socket& socket, gssp_OID nego, qxgss_cred_t cred, const std::string& message,
                    const ClientReport& report, Context& context);

}  // namespace qxexample
