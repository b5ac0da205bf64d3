// The negotiation log: creating it, appending records, rendering it as text
// and releasing it. Every text the log itself writes is in the table below.
#include "neg_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mech_table.h"
#include "mechanism_status.h"
#include "neg_mech.h"
#include "plugin_buffers.h"
#include "plugin_memory.h"
#include "qxnego_platform.h"
#include "status_result.h"

namespace {

// ---- The log's texts -------------------------------------------------------

const char kWarningText[] = "QXNEGO_INT_NegLogEntry: ***WARNING*** No information provided for logging.";
// Written, within the header's remaining room, when the log has no records.
const char kNoRecords[] = "\nNo records found in Negotiation Log.\n\n";

const char kHeaderTitle[] = "\nQXNEGO Negotiation Log\n\n";
const char kHeaderSpacer[] = "\n";
const char kHeaderPackage[] = "Package: %s\n";
const char kHeaderVersion[] = "Version: %s\n";
const char kHeaderHost[] = "Run on:  %s\n";
const char kHeaderTime[] = "Run at:  %s\n";
// The package name and version printed on the header's Package and Version lines.
const char kPackageName[] = "Nimbral";
const char kPackageVersion[] = "15.10.01.00";

// Record numbers start at 0, and call numbers are shown starting at 1. For example, the first
// record of the first init call reads "Record 0: ... call 1".
const char kRecordInit[] = "Record %d: QXNEGO_init_sec_context call %d\n";
const char kRecordAccept[] = "Record %d: QXNEGO_accept_sec_context call %d\n";
const char kText[] = "   Text:             %s\n";
const char kMechanism[] = "   Mechanism:        %s\n";
const char kMechanismOid[] = "   Mechanism OID:    %s\n";
const char kMechanismOidUnprintable[] = "   Mechanism OID:    <Unable to print OID>\n";
const char kMechState[] = "   MechState:        %s\n";
const char kMechStateInvalid[] = "   MechState:        Invalid MechState (%d)\n";
const char kMechReason[] = "   MechReason:       %s\n";
const char kMechReasonInvalid[] = "   MechReason:       Invalid MechReason (%d)\n";
const char kMajorStatus[] = "   GSS MajorStatus:  %08X\n";
const char kMinorStatus[] = "   GSS MinorStatus:  %08X\n";
// Width and precision are both set to the text's length, so exactly that many bytes are printed
// from a buffer that has no NUL terminator.
const char kMinorStatusText[] = "   GSS MinorStatusText:  %*.*s\n";
const char kEstablishedTrue[] = "   IsCtxEstablished: TRUE\n";
const char kEstablishedFalse[] = "   IsCtxEstablished: FALSE\n";
const char kPolicyTrue[] = "   IsPolicyApplied:  TRUE\n";
const char kPolicyFalse[] = "   IsPolicyApplied:  FALSE\n";
const char kNegState[] = "   NegState:         %s\n";
const char kNegStateInvalid[] = "   NegState:         Invalid NegState (%d)\n";
const char kNegStateFromPeer[] = "   NegStateFromPeer: %s\n";
const char kNegStateFromPeerInvalid[] = "   NegStateFromPeer: Invalid NegState (%d)\n";
// The elapsed time is unsigned 32-bit and printed as such on every platform.
const char kElapsed[] = "   Elapsed Time:     %lu ms\n";
// A blank line ends each record block, separating it from the next.
const char kBlockEnd[] = "\n";

// Each name table is indexed by the stored value, and slot 0 is null so that a value of 0 prints
// as invalid.
const char* const kMechStateNames[] = {nullptr, "Available", "Selected", "Rejected"};
const char* const kMechReasonNames[] = {nullptr,
                                        "Available",
                                        "GSSAPI Error",
                                        "Not Available at Client",
                                        "Not Available at Server",
                                        "Due to Policy",
                                        "Due to Rank",
                                        "Single Sign-On Required",
                                        "Authentication ID not Available"};
const char* const kNegStateNames[] = {nullptr, "Completed", "Incomplete", "Reject", "Request MIC"};

// The name for value 1 .. count-1 of a table, or null.
const char* NameOf(const char* const* names, size_t count, uint32_t value) {
    // For example, kNegStateNames has 5 slots: value 4 gives "Request MIC", while values 0 and 5
    // give null, and the caller then prints "Invalid NegState (5)".
    return value >= 1 && value < count ? names[value] : nullptr;
}

// This only works on a true array; used on a pointer, it would give the pointer size divided by
// the element size.
#define QXNEGO_COUNT(array) (sizeof(array) / sizeof((array)[0]))

// ---- Appending -------------------------------------------------------------

char* CopyText(const char* text) {
    // The +1 copies the terminating NUL as well; text must not be null.
    size_t n = strlen(text) + 1;
    char* copy = (char*)qxnego_malloc(n);
    if (copy != nullptr) {
        memcpy(copy, text, n);
    }
    return copy;
}

// Makes room for one more record below the cap: a new zeroed array twice as
// large (at most the cap), the records copied over. On failure the log is
// unchanged.
bool Grow(NegLog* log) {
    // Doubles the room until doubling would pass the cap, then jumps to the cap. For example, 64
    // becomes 128, 256, 512 and then 1024, and any capacity of 512 or more becomes 1024.
    uint32_t capacity = log->capacity < QXNEGO_NEG_LOG_MAX_RECORDS / 2 ? log->capacity * 2 : QXNEGO_NEG_LOG_MAX_RECORDS;
    // Guarantees room for at least one more record even when doubling gives too little, for
    // example when the capacity is 0, since 0 doubled stays 0.
    if (capacity <= log->count) {
        capacity = log->count + 1;
    }
    // calloc zeroes the new tail, which keeps the rule that records beyond count are zero.
    NegLogRecord* records = (NegLogRecord*)qxnego_calloc(capacity, sizeof(NegLogRecord));
    if (records == nullptr) {
        return false;
    }
    // The old array is freed only after the copy has succeeded, so a failed allocation above
    // leaves the log exactly as it was.
    memcpy(records, log->records, (size_t)log->count * sizeof(NegLogRecord));
    qxnego_free(log->records);
    log->records = records;
    log->capacity = capacity;
    return true;
}

// ---- Rendering -------------------------------------------------------------

// Writes lines into one buffer, section by section (the header, each record
// block): a section takes at most its limit, and a line that does not fit
// ends the section at the last complete line. Without a buffer the writer
// only counts, so that the same walk first measures the text.
struct TextWriter {
    // Null while measuring; then only length advances.
    char* text;
    size_t length;
    // SIZE_MAX while measuring, and the measured length while writing, so that writing never runs
    // past the buffer.
    size_t capacity;
    size_t section_start;
    size_t section_limit;
    bool section_closed;
};

// The section's limit is the smaller of the requested limit and the room left. For example, with
// capacity 5000, length 4500 and limit 4096, the section gets 500 bytes.
void BeginSection(TextWriter* w, size_t limit) {
    w->section_start = w->length;
    size_t room = w->capacity - w->length;
    w->section_limit = limit < room ? limit : room;
    w->section_closed = false;
}

void PutLine(TextWriter* w, const char* format, ...) {
    if (w->section_closed) {
        return;
    }
    // One byte more than a block, so a line of exactly a block's length and its NUL still fit.
    char line[QXNEGO_NEG_LOG_BLOCK_SIZE + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length the line needs, even when it truncated the output, which
    // is how the check below detects a line that did not fit.
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    size_t used = w->length - w->section_start;
    // An encoding error, a truncated line, or a line that would pass the section limit closes the
    // section. Every later line of that section is then skipped, so the section ends at its last
    // complete line; the next BeginSection opens a new one.
    if (n < 0 || (size_t)n >= sizeof line || used + (size_t)n > w->section_limit) {
        w->section_closed = true;
        return;
    }
    if (w->text != nullptr) {
        // Only the line's characters are copied, without its NUL, so the rendered text has no
        // terminator.
        memcpy(w->text + w->length, line, (size_t)n);
    }
    w->length += (size_t)n;
}

// The OID's bytes as lowercase hexadecimal pairs joined by ".", at most 127
// characters; false when there is nothing to print.
bool OidText(const gssp_OID_desc* oid, char text[128]) {
    if (oid->length == 0 || oid->elements == nullptr) {
        return false;
    }
    const unsigned char* bytes = (const unsigned char*)oid->elements;
    size_t n = 0;
    for (uint32_t i = 0; i < oid->length; ++i) {
        // The first byte takes two characters, and each later byte takes three, a dot plus two hex
        // digits.
        size_t width = i == 0 ? 2 : 3;
        // Stops before passing 127 characters. For example, 42 bytes take 2 + 41 × 3 = 125
        // characters, and a 43rd byte would make 128, so only 42 bytes are shown.
        if (n + width > 127) {
            break;
        }
        // snprintf also writes a NUL after the pair, which stays within the 128 bytes because n +
        // width is at most 127.
        snprintf(text + n, 128 - n, i == 0 ? "%02x" : ".%02x", bytes[i]);
        n += width;
    }
    text[n] = '\0';
    return true;
}

// The configured name of a mechanism in the framework's table, or null.
const char* MechanismName(int32_t index) {
    const gssp_mech_info* info = qxnego_mech_info(index);
    return info != nullptr ? info->name : nullptr;
}

// The host name and time of the header, asked for once so that measuring
// and writing see the same text.
struct HeaderFacts {
    bool has_host;
    char host[QXNEGO_HOST_NAME_SIZE];
    bool has_time;
    char now[QXNEGO_TIME_TEXT_SIZE];
};

// The host and time are read once and shared by the measuring pass and the writing pass, because
// reading them twice could give texts of different lengths and the written text could then be cut
// where the measured text was not.
void ReadHeaderFacts(HeaderFacts* facts) {
    facts->has_host = qxnego_platform.host_name(facts->host, sizeof facts->host) == 0;
    // The last byte is forced to NUL in case the platform function filled the buffer without
    // terminating it. A nonzero return leaves the matching header line out.
    facts->host[sizeof facts->host - 1] = '\0';
    facts->has_time = qxnego_platform.time_text(facts->now, sizeof facts->now) == 0;
    facts->now[sizeof facts->now - 1] = '\0';
}

void PutHeader(TextWriter* w, const HeaderFacts* facts) {
    BeginSection(w, QXNEGO_NEG_LOG_BLOCK_SIZE);
    PutLine(w, "%s", kHeaderTitle);
    PutLine(w, "%s", kHeaderSpacer);
    PutLine(w, kHeaderPackage, kPackageName);
    PutLine(w, kHeaderVersion, kPackageVersion);
    if (facts->has_host) {
        PutLine(w, kHeaderHost, facts->host);
    }
    if (facts->has_time) {
        PutLine(w, kHeaderTime, facts->now);
    }
}

void PutMechanismLines(TextWriter* w, const NegLogRecord* r) {
    // The configured name is preferred. The OID in hex is used when the record has no framework
    // index or the index has no info, and a fixed line is used when the OID has no bytes.
    const char* name = r->mech_index != -1 ? MechanismName(r->mech_index) : nullptr;
    char oid[128];
    if (name != nullptr) {
        PutLine(w, kMechanism, name);
    } else if (OidText(&r->mech_oid, oid)) {
        PutLine(w, kMechanismOid, oid);
    } else {
        PutLine(w, "%s", kMechanismOidUnprintable);
    }

    const char* state = NameOf(kMechStateNames, QXNEGO_COUNT(kMechStateNames), r->mech_state);
    if (state != nullptr) {
        PutLine(w, kMechState, state);
    } else {
        PutLine(w, kMechStateInvalid, (int)r->mech_state);
    }
    const char* reason = NameOf(kMechReasonNames, QXNEGO_COUNT(kMechReasonNames), r->mech_reason);
    if (reason != nullptr) {
        PutLine(w, kMechReason, reason);
    } else {
        PutLine(w, kMechReasonInvalid, (int)r->mech_reason);
    }

    // Status lines are shown only for records whose reason is a GSSAPI error.
    if (r->mech_reason == QXNEGO_MECH_REASON_GSSAPI_ERROR) {
        PutLine(w, kMajorStatus, (unsigned)r->major_status);
        PutLine(w, kMinorStatus, (unsigned)r->minor_status);
        const gssp_buffer_desc* t = &r->minor_status_text;
        if (qxnego_has_bytes(t)) {
            // A text longer than a block cannot fit: give the writer one
            // byte more than a block, which it refuses.
            int n = t->length > QXNEGO_NEG_LOG_BLOCK_SIZE ? (int)QXNEGO_NEG_LOG_BLOCK_SIZE + 1 : (int)t->length;
            // The line also carries a 25-character label and a newline. So the line buffer holds
            // at most 4096 - 26 = 4070 bytes of text, and a longer text closes the section here
            // even though it is shorter than a block.
            PutLine(w, kMinorStatusText, n, n, (const char*)t->value);
        }
    }
    PutLine(w, "%s", r->is_ctx_established ? kEstablishedTrue : kEstablishedFalse);
}

void PutRecord(TextWriter* w, const NegLogRecord* r, uint32_t position) {
    // Each record is its own section, so a record block that overflows loses only its own trailing
    // lines; later records still appear.
    BeginSection(w, QXNEGO_NEG_LOG_BLOCK_SIZE);
    PutLine(w, r->is_initiator ? kRecordInit : kRecordAccept, (int)position, (int)(r->call_number + 1u));
    if (r->text != nullptr) {
        PutLine(w, kText, r->text);
    }
    // Mechanism lines appear only when the record has a mechanism; a zeroed record has a null
    // elements pointer.
    if (r->mech_oid.elements != nullptr) {
        PutMechanismLines(w, r);
    }
    PutLine(w, "%s", r->is_policy_applied ? kPolicyTrue : kPolicyFalse);
    const char* neg = NameOf(kNegStateNames, QXNEGO_COUNT(kNegStateNames), r->neg_state);
    if (neg != nullptr) {
        PutLine(w, kNegState, neg);
    } else {
        PutLine(w, kNegStateInvalid, (int)r->neg_state);
    }
    const char* peer = NameOf(kNegStateNames, QXNEGO_COUNT(kNegStateNames), r->neg_state_from_peer);
    if (peer != nullptr) {
        PutLine(w, kNegStateFromPeer, peer);
    } else {
        PutLine(w, kNegStateFromPeerInvalid, (int)r->neg_state_from_peer);
    }
    PutLine(w, kElapsed, (unsigned long)r->elapsed_ms);
    PutLine(w, "%s", kBlockEnd);
}

// The header, then each record's block, or the note that there is none (in
// what is left of the header's block).
void PutLog(TextWriter* w, const HeaderFacts* facts, const NegLog* log) {
    PutHeader(w, facts);
    if (log->count == 0) {
        // The note shares the header's block. The header section was capped at a block, so the
        // subtraction cannot wrap; for example, a 120-byte header leaves 3976 bytes.
        BeginSection(w, QXNEGO_NEG_LOG_BLOCK_SIZE - w->length);
        PutLine(w, "%s", kNoRecords);
    }
    for (uint32_t i = 0; i < log->count; ++i) {
        // Records are rendered in the order they were appended, and position is the array index.
        PutRecord(w, &log->records[i], i);
    }
}

}  // namespace

extern "C" gssp_status QXNEGO_INT_InitNegLog(gssp_status* minor, NegContext* context) {
    if (context == nullptr) {
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_CONTEXT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    }
    NegLog* log = &context->log;
    // count and capacity are reset before the allocation, so a failed allocation leaves a log with
    // no array and no room, which QXNEGO_INT_NegLogEntry rejects.
    log->count = 0;
    log->capacity = 0;
    log->records = (NegLogRecord*)qxnego_calloc(QXNEGO_NEG_LOG_INITIAL_RECORDS, sizeof(NegLogRecord));
    if (log->records == nullptr) {
        return qxnego_result(minor, QXNEGO_E_CALLOC, GSSP_S_FAILURE);
    }
    log->capacity = QXNEGO_NEG_LOG_INITIAL_RECORDS;
    // Every record's elapsed time is measured from this tick.
    log->start_time = qxnego_platform.tick_count();
    return qxnego_result(minor, QXNEGO_S_SUCCESS, GSSP_S_COMPLETE);
}

extern "C" gssp_status QXNEGO_INT_NegLogEntry(gssp_status* minor, const char* text, const NegMechEntry* entry,
                                              NegContext* context) {
    if (context == nullptr) {
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_CONTEXT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    }
    NegLog* log = &context->log;
    if (log->records == nullptr) {
        return qxnego_result(minor, QXNEGO_E_NO_NEG_LOG, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    }
    // Once the log is full, appends succeed and store nothing.
    if (log->count >= QXNEGO_NEG_LOG_MAX_RECORDS) {
        return qxnego_result(minor, QXNEGO_S_SUCCESS, GSSP_S_COMPLETE);
    }
    // The last free slot always receives the full notice instead of the caller's record. That
    // fills the log, so the check above ends every later append.
    if (log->count == QXNEGO_NEG_LOG_MAX_RECORDS - 1) {
        text = QXNEGO_LOG_FULL;
        entry = nullptr;
    }
    // The array grows only when it is full, so most appends do not allocate.
    if (log->count >= log->capacity && !Grow(log)) {
        return qxnego_result(minor, QXNEGO_E_MALLOC, GSSP_S_FAILURE);
    }

    // The record is built aside and stored only once every step succeeded.
    NegLogRecord record;
    // Zeroing the record means that, without an entry, mech_oid.elements stays null, and rendering
    // then writes no mechanism lines.
    memset(&record, 0, sizeof record);
    record.is_initiator = context->IsInitiator;
    record.call_number = context->call_counter;
    record.is_policy_applied = context->IsPolicyApplied;
    record.neg_state = context->NegState;
    record.neg_state_from_peer = context->NegStateFromPeer;
    record.elapsed_ms = qxnego_platform.tick_count() - log->start_time;

    // The text is copied whenever one is given. With neither text nor entry, the warning text is
    // copied. With only an entry, text stays null and no Text line is rendered.
    if (text != nullptr || entry == nullptr) {
        record.text = CopyText(text != nullptr ? text : kWarningText);
        if (record.text == nullptr) {
            return qxnego_result(minor, QXNEGO_E_MALLOC, GSSP_S_FAILURE);
        }
    }

    if (entry != nullptr) {
        // The OID is checked before anything is stored. Only the descriptor is copied into the
        // record; its bytes remain the entry's.
        if (entry->oid == nullptr || entry->oid->length == 0 || entry->oid->elements == nullptr) {
            // The text copied above is freed, so a rejected entry leaks nothing and the log stays
            // unchanged.
            qxnego_free(record.text);
            return qxnego_result(minor, QXNEGO_E_BAD_MECH_OID, GSSP_S_FAILURE);
        }
        record.mech_oid = *entry->oid;
        record.mech_state = entry->MechState;
        record.mech_reason = entry->MechReason;
        record.major_status = entry->major_status;
        record.minor_status = entry->minor_status;
        record.mech_index = entry->mech_index;
        record.is_ctx_established = entry->IsCtxEstablished;
        if (qxnego_has_bytes(&entry->status_text)) {
            // A text longer than a block never renders: one byte more than a
            // block is kept, enough to know that.
            gssp_buffer_desc shown = entry->status_text;
            if (shown.length > QXNEGO_NEG_LOG_BLOCK_SIZE + 1u) {
                shown.length = QXNEGO_NEG_LOG_BLOCK_SIZE + 1u;
            }
            gssp_status dup_minor = 0;
            gssp_status major = gssp_duplicate_buffer(&dup_minor, &shown, &record.minor_status_text);
            // Any major other than complete counts as a failure here, and that call's own minor
            // and major are passed back.
            if (major != GSSP_S_COMPLETE) {
                qxnego_free(record.text);
                return qxnego_result(minor, dup_minor, major);
            }
        }
    }

    // The record is stored only at this point, and the array now owns the record's text and status
    // text copies.
    log->records[log->count] = record;
    log->count++;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, GSSP_S_COMPLETE);
}

extern "C" gssp_status QXNEGO_INT_RenderNegLog(gssp_status* minor, const NegContext* context, gssp_buffer_t output) {
    if (output == nullptr) {
        return qxnego_result(minor, QXNEGO_E_NULL_BUFFER, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    }
    // The output is cleared before the context checks, so every later failure hands back an empty
    // buffer.
    qxnego_clear_buffer(output);
    if (context == nullptr) {
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_CONTEXT, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);
    }
    const NegLog* log = &context->log;
    if (log->records == nullptr) {
        return qxnego_result(minor, QXNEGO_E_NO_NEG_LOG, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);
    }

    HeaderFacts facts;
    ReadHeaderFacts(&facts);
    TextWriter measure;
    memset(&measure, 0, sizeof measure);
    // With unlimited capacity, the measuring pass is bounded only by the block limits, so it
    // counts exactly what writing will produce.
    measure.capacity = SIZE_MAX;
    PutLog(&measure, &facts, log);

    TextWriter w;
    memset(&w, 0, sizeof w);
    // The writing pass sees the same facts and the same log, so each section gets the same room
    // and the text fills exactly this many bytes.
    w.capacity = measure.length;
    // At least one byte is allocated, so a zero-length text still produces a buffer.
    w.text = (char*)qxnego_malloc(w.capacity > 0 ? w.capacity : 1);
    if (w.text == nullptr) {
        return qxnego_result(minor, QXNEGO_E_MALLOC, GSSP_S_FAILURE);
    }
    PutLog(&w, &facts, log);
    output->value = w.text;
    // The length excludes any NUL, because none is written.
    output->length = w.length;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, GSSP_S_COMPLETE);
}

extern "C" gssp_status QXNEGO_INT_ReleaseNegLog(gssp_status* minor, NegContext* context) {
    if (context == nullptr) {
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_CONTEXT, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);
    }
    NegLog* log = &context->log;
    gssp_status last_major = GSSP_S_COMPLETE;
    gssp_status last_minor = QXNEGO_S_SUCCESS;
    if (log->records != nullptr) {
        for (uint32_t i = 0; i < log->count; ++i) {
            NegLogRecord* r = &log->records[i];
            gssp_status release_minor = 0;
            // The status text is passed to release for every record, whether or not it holds
            // bytes. A failure is noted, and the loop continues.
            gssp_status major = gssp_release_buffer(&release_minor, &r->minor_status_text);
            if (major != GSSP_S_COMPLETE) {
                last_major = major;
                last_minor = release_minor;
            }
            qxnego_free(r->text);
            // The text pointer is set to null after freeing, so no record is left pointing at
            // freed memory.
            r->text = nullptr;
        }
    }
    qxnego_free(log->records);
    // After this the log has no array, so QXNEGO_INT_NegLogEntry and QXNEGO_INT_RenderNegLog
    // report that the context has no log until QXNEGO_INT_InitNegLog runs again.
    log->records = nullptr;
    log->count = 0;
    log->capacity = 0;
    return qxnego_result(minor, last_minor, last_major);
}
