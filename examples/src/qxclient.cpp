// qxclient: connects to a qxserver on 127.0.0.1, establishes a QXNEGO
// context and exchanges protected messages with it.
#include <cstdio>
#include <exception>
#include <string>

#include "arguments.h"
#include "client_exchange.h"
#include "failure_report.h"
#include "framework_start.h"
#include "options.h"
#include "print_line.h"
#include "socket.h"

namespace qxexample {
namespace {

// Printed after the help text with --help, and by main after a usage error's message, so the two
// paths show the same usage line.
const char kUsage[] =
    "usage: qxclient --config FILE --libs PATH --port N [--logon TEXT] [--message TEXT] [--show-log]\n";

const char kHelp[] =
    "Connects to qxserver on 127.0.0.1: a QXNEGO negotiation, then protected messages.\n"
    "\n"
    "  --config FILE   the compiled configuration (qxgssconfig.bin)\n"
    "  --libs PATH     folders of the mechanism libraries (':' natively, ';' on Windows)\n"
    "  --port N        the server's port\n"
    "  --logon TEXT    logon data of the credential's name (e.g. authcid=alice);\n"
    "                  without it no credential is given (single sign-on)\n"
    "  --message TEXT  the text sent to the server (default \"hello from qxclient\")\n"
    "  --show-log      print the negotiation log\n"
    "  --help          this text\n";

// Returns the process's exit code. A bad command line throws UsageError out to main, which exits
// with 2. A failure before the exchange, such as starting the framework, acquiring the credential
// or connecting, leaves as another exception and gives exit 1 with a one-line message. Only
// failures inside the exchange reach ReportFailure.
int Run(int argc, char** argv) {
    const Options options(Utf8Arguments(argc, argv), {{"config", true}, {"libs", true}, {"port", true}, {"logon", true},
                                       {"message", true}, {"show-log", false}, {"help", false}});
    // --help is checked before any Required() call, so "qxclient --help" works without --config,
    // --libs or --port.
    if (options.Has("help")) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    const std::string config = options.Required("config");
    const std::string libs = options.Required("libs");
    // allow_any is false: port 0 is refused, because the client has to name the port the server
    // printed.
    const std::uint16_t port = options.Port("port", false);
    const std::string message = options.Value("message", "hello from qxclient");
    const bool show_log = options.Has("show-log");
    // The mechanisms refuse to protect an empty message; say so up front.
    if (message.empty()) throw UsageError("--message must not be empty");

    // Declared before every socket so that it is destroyed after them: locals go in reverse order,
    // so `socket` is closed while the platform's socket library is still started.
    SocketLibrary sockets;
    const gssp_OID nego = StartFramework(config, libs);
    // Left empty unless --logon is given, and its get() is what ClientExchange receives in either
    // case.
    Credential cred;  // none: single sign-on
    if (options.Has("logon")) AcquireLogonCredential(nego, options.Required("logon"), cred);

    Socket socket = ConnectLoopback(port);
    // Declared outside the try block so that ReportFailure can still read whatever the exchange
    // had established when it threw.
    Context context;
    try {
        ClientExchange(socket, nego, cred.get(), message, {true, show_log}, context);
        return 0;
    } catch (const std::exception& e) {
        ReportFailure({"qxclient", "server", show_log}, e, context, socket);
        return 1;
    }
}

}  // namespace
}  // namespace qxexample

int main(int argc, char** argv) {
    try {
        return qxexample::Run(argc, argv);
    } catch (const qxexample::UsageError& e) {
        // The usage line follows the reason, and exit code 2 keeps a bad command line apart from a
        // run that failed (1).
        qxexample::PrintErrorLines(std::string("qxclient: ") + e.what() + "\n" + qxexample::kUsage);
        return 2;
    } catch (const std::exception& e) {
        qxexample::PrintErrorLines(std::string("qxclient: error: ") + e.what() + "\n");
        return 1;
    }
}
