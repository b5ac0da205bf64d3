// qxserver: accepts connections on 127.0.0.1, serves each on a thread of
// its own (up to a cap), establishes a QXNEGO context with each client and
// exchanges protected messages with it.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "arguments.h"
#include "connection_slots.h"
#include "context_info.h"
#include "failure_report.h"
#include "framework_start.h"
#include "framing.h"
#include "negotiation.h"
#include "options.h"
#include "print_line.h"
#include "protection.h"
#include "socket.h"

namespace qxexample {
namespace {

const char kUsage[] =
    "usage: qxserver --config FILE --libs PATH [--port N] [--once] [--show-log]\n"
    "                [--max-connections N] [--frame-timeout S] [--connection-timeout S]\n";

const char kHelp[] =
    "Serves qxclient over loopback TCP: a QXNEGO negotiation, then protected messages.\n"
    "\n"
    "  --config FILE           the compiled configuration (qxgssconfig.bin)\n"
    "  --libs PATH             folders of the mechanism libraries (':' natively, ';' on Windows)\n"
    "  --port N                port on 127.0.0.1 (default 0: the system chooses; printed first)\n"
    "  --once                  serve one connection, exit 0 when it succeeded, 1 when not\n"
    "  --show-log              print the negotiation log of every connection\n"
    "  --max-connections N     connections served at once (default 64); more are refused\n"
    "  --frame-timeout S       seconds one frame may take to come or go (default 10)\n"
    "  --connection-timeout S  seconds one connection may last (default 60)\n"
    "  --help                  this text\n";

const OptionNumber kMaxConnections = {"max-connections", 64, 1, 1024};
const OptionNumber kFrameTimeout = {"frame-timeout", 10, 1, 3600};
const OptionNumber kConnectionTimeout = {"connection-timeout", 60, 1, 86400};

struct Settings {
    gssp_OID nego;
    bool show_log;
    std::chrono::seconds frame_limit;
    std::chrono::seconds connection_limit;
};

// One client, from the first negotiation token to the server's MIC.
void Exchange(Socket& socket, const Settings& settings, Context& context) {
    AcceptContext(socket, settings.nego, context);
    PrintLine("selected mechanism: ", SelectedMechanism(context));
    const std::string client = InitiatorName(context);
    PrintLine("client: ", client.empty() ? "(not named)" : client);
    if (settings.show_log) PrintLine("negotiation log:\n", NegotiationLog(context));

    const std::string message = Unwrap(context, ReceiveFrame(socket, "wrapped message"));
    PrintLine("received: ", message);
    SendFrame(socket, Wrap(context, "reply to: " + message));

    const std::string signed_text = ReceiveFrame(socket, "signed message");
    VerifyMic(context, signed_text, ReceiveFrame(socket, "MIC"));
    PrintLine("MIC verified: ", signed_text);
    // The server's MIC over the same text tells the client its MIC passed.
    SendFrame(socket, GetMic(context, signed_text));
}

// Serves one connection within its limits; true when it succeeded.
bool Serve(Socket socket, const Settings& settings) {
    socket.SetLimits(settings.frame_limit, Clock::now() + settings.connection_limit);
    Context context;
    try {
        Exchange(socket, settings, context);
        return true;
    } catch (const std::exception& e) {
        ReportFailure({"qxserver", "client", settings.show_log}, e, context, socket);
        return false;
    }
}

int Run(int argc, char** argv) {
    const Options options(Utf8Arguments(argc, argv),
                          {{"config", true}, {"libs", true}, {"port", true}, {"once", false}, {"show-log", false},
                           {kMaxConnections.name, true}, {kFrameTimeout.name, true}, {kConnectionTimeout.name, true},
                           {"help", false}});
    if (options.Has("help")) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    const std::string config = options.Required("config");
    const std::string libs = options.Required("libs");
    const std::uint16_t port = options.Has("port") ? options.Port("port", true) : 0;
    const bool once = options.Has("once");
    ConnectionSlots slots(options.Number(kMaxConnections));
    const bool show_log = options.Has("show-log");
    const std::chrono::seconds frame_limit(options.Number(kFrameTimeout));
    const std::chrono::seconds connection_limit(options.Number(kConnectionTimeout));

    SocketLibrary sockets;
    const Settings settings = {StartFramework(config, libs), show_log, frame_limit, connection_limit};
    Listener listener(port);
    PrintLine("listening on ", std::to_string(listener.Port()));
    if (once) return Serve(listener.Accept(), settings) ? 0 : 1;
    // From here on the server runs until it is stopped: the connections'
    // threads may use `slots` and `settings` for as long as they run.
    for (;;) {
        Socket socket;
        try {
            socket = listener.Accept();
        } catch (const NetError& e) {
            // Out of descriptors, say: the connections being served go on.
            PrintErrorLines(std::string("qxserver: error: ") + e.what() + "\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (!slots.TryTake()) {
            const std::string busy =
                "the server is busy: it serves " + std::to_string(slots.capacity()) + " connections at once";
            SendRefusal(socket, busy);
            PrintErrorLines("qxserver: error: refused a connection: " + busy + "\n");
            continue;
        }
        try {
            std::thread([&slots, &settings](Socket connection) {
                Serve(std::move(connection), settings);
                slots.Give();
            }, std::move(socket)).detach();
        } catch (const std::system_error& e) {
            // No thread to be had: this connection is closed (it went with
            // the thread's arguments), the others go on.
            slots.Give();
            PrintErrorLines(std::string("qxserver: error: cannot start a thread for a connection: ") + e.what() + "\n");
        }
    }
}

}  // namespace
}  // namespace qxexample

int main(int argc, char** argv) {
    try {
        return qxexample::Run(argc, argv);
    } catch (const qxexample::UsageError& e) {
        qxexample::PrintErrorLines(std::string("qxserver: ") + e.what() + "\n" + qxexample::kUsage);
        return 2;
    } catch (const std::exception& e) {
        qxexample::PrintErrorLines(std::string("qxserver: error: ") + e.what() + "\n");
        return 1;
    }
}
