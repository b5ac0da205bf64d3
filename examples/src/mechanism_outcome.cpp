/*
 * Turns the rendered negotiation log into one outcome per mechanism. The log is read line by line:
 * a line starting "Record " closes the record gathered so far, and labelled lines fill in its
 * mechanism, state and reason. Merge adds each closed record to the list. A later record for the
 * same mechanism replaces the state and reason, and the mechanism keeps the position it was first
 * given.
 */
#include "mechanism_outcome.h"

#include <cctype>

#include "text_lines.h"

namespace qxexample {
namespace {

// The labels of a log record's lines that tell a mechanism's outcome.
const char kRecordStart[] = "Record ";
// Each label includes its leading indentation and padding, so a line matches only when its spacing
// is exactly the same.
const char kMechanismLabel[] = "   Mechanism:        ";
const char kMechanismOidLabel[] = "   Mechanism OID:    ";
const char kStateLabel[] = "   MechState:        ";
const char kReasonLabel[] = "   MechReason:       ";

// On a match, value takes the rest of the line and true is returned; otherwise value is left
// unchanged. The compare also fails safely on lines shorter than the label.
bool TakeField(const std::string& line, const char* label, std::string& value) {
    const std::string prefix = label;
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    value = line.substr(prefix.size());
    return true;
}

struct Record {
    std::string mechanism, state, reason;
};

void Merge(const Record& record, std::vector<MechanismOutcome>& outcomes) {
    // A record missing any of the three fields is dropped; this covers the text before the first
    // "Record " line.
    if (record.mechanism.empty() || record.state.empty() || record.reason.empty()) return;
    for (MechanismOutcome& known : outcomes) {
        if (known.mechanism == record.mechanism) {
            known.state = record.state;
            known.reason = record.reason;
            return;
        }
    }
    outcomes.push_back({record.mechanism, record.state, record.reason});
}

}  // namespace

std::vector<MechanismOutcome> MechanismOutcomes(const std::string& log) {
    std::vector<MechanismOutcome> outcomes;
    Record record;
    for (const std::string& line : Lines(log)) {
        if (line.compare(0, sizeof kRecordStart - 1, kRecordStart) == 0) {
            Merge(record, outcomes);
            record = Record();
            continue;
        }
        // The chain stops at the first label that matches. The mechanism name and the OID label
        // fill the same field, so if a record has both, the later line wins.
        TakeField(line, kMechanismLabel, record.mechanism) || TakeField(line, kMechanismOidLabel, record.mechanism) ||
            TakeField(line, kStateLabel, record.state) || TakeField(line, kReasonLabel, record.reason);
    }
    // The last record has no "Record " line after it, so it is merged here.
    Merge(record, outcomes);
    return outcomes;
}

std::string OutcomeLine(const MechanismOutcome& outcome) {
    std::string state = outcome.state;
    // The state is lowercased to fit the sentence; for example, "Rejected" gives "QXKRB5 rejected:
    // ...".
    for (char& c : state) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return outcome.mechanism + " " + state + ": " + outcome.reason;
}

}  // namespace qxexample
