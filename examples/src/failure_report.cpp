/*
 * Prints a side's failure report and tells the peer why the connection failed. Every stderr line
 * carries the program prefix: first the error or the peer's refusal, then any further lines of the
 * peer's reason, then one line per mechanism, read from this side's negotiation log. If the peer
 * did not refuse, the error and this side's mechanism lines also go back to it as a refusal frame.
 */
#include "failure_report.h"

#include <vector>

#include "context_info.h"
#include "framing.h"
#include "mechanism_outcome.h"
#include "print_line.h"
#include "text_lines.h"

namespace qxexample {

void ReportFailure(const Side& side, const std::exception& error, const Context& context, Socket& socket) {
    const std::string log = NegotiationLogIfAny(context);
    std::string own_lines;
    // An empty log, from a missing context or one that gives no log, produces no outcome lines.
    for (const MechanismOutcome& outcome : MechanismOutcomes(log)) own_lines += OutcomeLine(outcome) + "\n";

    const std::string prefix = side.program + ": ";
    std::string text;
    const auto* refused = dynamic_cast<const PeerRefused*>(&error);
    if (refused != nullptr) {
        const std::vector<std::string> peer_lines = Lines(refused->reason());
        // The first line of the peer's reason completes the "refused" line, and each later line
        // gets the peer's label. For example, the reason "x\nM1 rejected: y" prints "qxserver:
        // error: the client refused: x" followed by "qxserver: client: M1 rejected: y".
        text = prefix + "error: the " + side.peer + " refused: " + (peer_lines.empty() ? "" : peer_lines[0]) + "\n";
        for (std::size_t k = 1; k < peer_lines.size(); ++k) text += prefix + side.peer + ": " + peer_lines[k] + "\n";
    } else {
        text = prefix + "error: " + error.what() + "\n";
    }
    for (const std::string& line : Lines(own_lines)) text += prefix + line + "\n";
    PrintErrorLines(text);
    if (side.show_log && !log.empty()) PrintLine("negotiation log:\n", log);
    // Told last, so that whoever reads the refusal finds this side's report
    // already written.
    if (refused == nullptr) SendRefusal(socket, std::string(error.what()) + "\n" + own_lines);
}

}  // namespace qxexample
