/*
 * Runs the client's part of a connection over a framed socket: a credential named by the logon
 * data, the negotiation of a context, then one protected exchange. After the negotiation the wire
 * order is fixed: the wrapped message goes out, the wrapped reply comes in, the plain message and
 * its MIC go out, and the server's MIC comes in. The server must follow the same order.
 */
#include "client_exchange.h"

#include "context_info.h"
#include "framing.h"
#include "negotiation.h"
#include "print_line.h"
#include "protection.h"

namespace qxexample {

void AcquireLogonCredential(gssp_OID nego, const std::string& logon, Credential& cred) {
    gssp_name_desc name = {GSS_C_NT_QXAT_MECHDATA_UTF8, InputBuffer(logon)};
    gssp_status minor = 0;
    Check("qxgss_acquire_cred", qxgss_acquire_cred(&minor, nego, &name, 0, GSSP_C_INITIATE, cred.out()), minor);
}

void ClientExchange(Socket& socket, gssp_OID nego, qxgss_cred_t cred, const std::string& message,
                    const ClientReport& report, Context& context) {
    InitiateContext(socket, nego, cred, context);
    if (report.print) PrintLine("selected mechanism: ", SelectedMechanism(context));
    if (report.show_log) PrintLine("negotiation log:\n", NegotiationLog(context));

    SendFrame(socket, Wrap(context, message));
    const std::string reply = Unwrap(context, ReceiveFrame(socket, "wrapped reply"));
    if (report.print) PrintLine("reply: ", reply);

    // The message is sent in the clear so that the server can check the MIC that follows it; the
    // server's MIC is then verified against this same message.
    SendFrame(socket, message);
    SendFrame(socket, GetMic(context, message));
    VerifyMic(context, message, ReceiveFrame(socket, "server's MIC"));
    if (report.print) PrintLine("MIC verified", "");
}

}  // namespace qxexample
