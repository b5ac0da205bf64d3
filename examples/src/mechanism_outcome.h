// Where each mechanism of a negotiation ended, read from the rendered
// negotiation log: the last state and reason the log records for it.
#pragma once

#include <string>
#include <vector>

namespace qxexample {

struct MechanismOutcome {
    std::string mechanism;  // the configured name, or the OID text for one the framework does not know
    std::string state;      // the log's text: "Available", "Selected", "Rejected"
    std::string reason;     // the log's text, e.g. "Due to Policy"
};

// One outcome per mechanism the log names, in the order it first names
// them; a record without a state and reason changes nothing.
std::vector<MechanismOutcome> MechanismOutcomes(const std::string& log);

// "QXKRB5 rejected: Single Sign-On Required".
std::string OutcomeLine(const MechanismOutcome& outcome);

}  // namespace qxexample
