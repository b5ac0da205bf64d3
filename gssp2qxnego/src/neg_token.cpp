// The negotiation tokens: NegTokenInit (the client's first token) and
// NegTokenResp (every later one), each with its list of NegMech reports,
// written and read through the framework's ASN.1 handles in tagging mode 0.
//
//   NegTokenInit  [0] { [0] NegMechs, [1] NegState, [2] authentication ID
//                       (no SSO) | [3] 1 (SSO), [4] user?, [5] profile? }
//   NegTokenResp  [1] { [0] NegMechs, [1] NegState, [2] selected OID
//                       (Completed), [3] IsPolicyApplied (when set) }
//   NegMech       [0] { [0] OID, [1] MechState, [2] MechReason (report flag),
//                       [3] major, [4] minor, [5] status text (a failure),
//                       [6] the mechanism's token?, [7] authentication ID? }
#include "neg_token.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "mechanism_status.h"
#include "neg_log.h"
#include "neg_mech_list.h"
#include "plugin_buffers.h"
#include "plugin_memory.h"
#include "status_result.h"

namespace {

// The encoder and the decoder both set this same mode on their handles, so a change here changes
// what both sides write and expect to read.
const uint32_t kTagging = 0;
// These outer sequence numbers match the [0] and [1] in the layout. The decoder looks up the top
// sequence by the same number, so a NegTokenResp decoded as an Init is not found (found <= 0) and
// gets the Init decode error.
const uint32_t kSeqInit = 0;
const uint32_t kSeqResp = 1;
// Because the list and each item share one number, DecodeNegMechList and DecodeNegMech make the
// same lookup call against the handle.
const uint32_t kSeqNegMech = 0;  // the NegMech list and each NegMech

// The status of a framework ASN.1 call as the operation's result.
gssp_status AsnFailure(gssp_status* minor, uint32_t status) {
    // Used only for framework ASN.1 calls. The framework's status becomes the minor code, and the
    // major code is always GSSP_S_FAILURE.
    return qxnego_result(minor, status, GSSP_S_FAILURE);
}

bool Ok(uint32_t status) {
    // Only the framework's success code passes. QXGSS_MINOR_ASN_ITEM_ABSENT counts as a failure
    // here, so a caller that accepts a missing optional item must test for it before calling Ok.
    return status == QXGSS_MINOR_SUCCESS;
}

bool UsableOid(const gssp_OID_desc* oid) {
    // Rejects a null descriptor, a zero length and null elements alike. It guards each OID before
    // it is encoded, and each OID after it is decoded.
    return oid != nullptr && oid->length != 0 && oid->elements != nullptr;
}

uint32_t PutInteger(gsspasn_encode_handle h, uint32_t tag, uint32_t value) {
    // The value is a local copy, and the framework receives its address for this call only.
    return gsspasn_put_encode_item(h, tag, GSSPASN_TYPE_INTEGER, &value);
}

uint32_t PutBuffer(gsspasn_encode_handle h, uint32_t tag, const gssp_buffer_desc& value) {
    return gsspasn_put_encode_item(h, tag, GSSPASN_TYPE_BUFFER, &value);
}

// Reads an optional buffer item; when present it replaces *field, whose old
// bytes go back to the framework. An absent item leaves *field alone.
uint32_t ReadOptionalBuffer(gsspasn_sequence_t seq, uint32_t tag, gssp_buffer_desc* field) {
    // Starting empty means a failed read leaves nothing behind to release.
    gssp_buffer_desc value = {0, nullptr};
    const uint32_t status = gsspasn_get_decode_item(seq, tag, GSSPASN_TYPE_BUFFER, &value);
    // Absence is success, which lets tags 2, 4, 5, 6 and 7 be missing from a token.
    if (status == QXGSS_MINOR_ASN_ITEM_ABSENT) return QXGSS_MINOR_SUCCESS;
    if (!Ok(status)) return status;
    gssp_status m = 0;
    // The earlier bytes are released before they are overwritten. Without this, a later token that
    // carries the same tag again (for example the user) would leak the earlier copy.
    if (field->value != nullptr) gssp_release_buffer(&m, field);
    *field = value;
    return QXGSS_MINOR_SUCCESS;
}

// Reads a NegState value into a local and checks it; Reject is accepted
// only when the token kind allows it. The context is written by the caller.
gssp_status ReadPeerState(gssp_status* minor, gsspasn_sequence_t seq, bool reject_allowed, uint32_t* state) {
    // NegState is tag 1 of both token kinds and is required: an absent item fails through Ok.
    const uint32_t status = gsspasn_get_decode_item(seq, 1, GSSPASN_TYPE_INTEGER, state);
    if (!Ok(status)) return AsnFailure(minor, status);
    // RequestMIC is refused with its own code, separate from values that are simply unknown.
    if (*state == QXNEGO_NEG_STATE_REQUEST_MIC) return qxnego_result(minor, QXNEGO_E_UNSUPPORTED_NEG_STATE, GSSP_S_FAILURE);
    // Example: the Init decoder passes false, so Reject in a NegTokenInit gives
    // QXNEGO_E_BAD_NEG_STATE, while the Resp decoder passes true and accepts it.
    const bool valid = *state == QXNEGO_NEG_STATE_COMPLETED || *state == QXNEGO_NEG_STATE_INCOMPLETE ||
                       (reject_allowed && *state == QXNEGO_NEG_STATE_REJECT);
    if (!valid) return qxnego_result(minor, QXNEGO_E_BAD_NEG_STATE, GSSP_S_FAILURE);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

// Gives back what a decoded NegMech holds that QXNEGO_INT_ProcessNegMech
// has not taken over.
void ReleaseDecoded(NegMechEntry* d) {
    gssp_status m = 0;
    // The OID bytes came from qxnego_malloc in ReadNegMechOid, so they go back through qxnego_free
    // rather than the framework.
    qxnego_free(d->own_oid.elements);
    d->own_oid.elements = nullptr;
    d->own_oid.length = 0;
    // oid pointed at own_oid. It is cleared with it so that no pointer is left to freed bytes.
    d->oid = nullptr;
    // These three buffers were filled by the framework decoder and are released through it.
    // Clearing them afterwards makes a second call harmless.
    for (gssp_buffer_desc* b : {&d->status_text, &d->input_token, &d->authentication_id}) {
        if (b->value != nullptr) gssp_release_buffer(&m, b);
        qxnego_clear_buffer(b);
    }
}

// Tag 0 of a NegMech: the framework's malloc'd OID bytes are moved into
// bytes from the plug-in's allocator, which the merge takes over.
gssp_status ReadNegMechOid(gssp_status* minor, gsspasn_sequence_t seq, NegMechEntry* d) {
    gssp_OID_desc oid = {0, nullptr};
    // Tag 0 is required. An absent OID fails here before any other field is read.
    const uint32_t status = gsspasn_get_decode_item(seq, 0, GSSPASN_TYPE_OID, &oid);
    if (!Ok(status)) return AsnFailure(minor, status);
    // A decoded OID with no bytes is treated as a malformed NegMech, not as a framework error.
    if (!UsableOid(&oid)) {
        std::free(oid.elements);
        return qxnego_result(minor, QXNEGO_E_NEGMECH_DECODE, GSSP_S_FAILURE);
    }
    void* copy = qxnego_malloc(oid.length);
    if (copy == nullptr) {
        std::free(oid.elements);
        return qxnego_result(minor, QXNEGO_E_MALLOC, GSSP_S_FAILURE);
    }
    // The framework's copy is freed on every path: both error returns and right after the copy.
    memcpy(copy, oid.elements, oid.length);
    std::free(oid.elements);
    d->own_oid.length = oid.length;
    d->own_oid.elements = copy;
    // The record now points at its own copy. ReleaseDecoded and the merge both depend on oid and
    // own_oid agreeing.
    d->oid = &d->own_oid;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

// Tags 1 to 7 of a NegMech into the decoded record.
uint32_t ReadNegMechFields(gsspasn_sequence_t seq, NegMechEntry* d) {
    // MechState is required. Any failure, including absence, ends the read.
    uint32_t status = gsspasn_get_decode_item(seq, 1, GSSPASN_TYPE_INTEGER, &d->MechState);
    if (!Ok(status)) return status;
    status = gsspasn_get_decode_item(seq, 2, GSSPASN_TYPE_INTEGER, &d->MechReason);
    // The encoder writes tag 2 only when report_flag is set, so an unreported reason reads back as
    // QXNEGO_MECH_REASON_INVALID.
    if (status == QXGSS_MINOR_ASN_ITEM_ABSENT) {
        d->MechReason = QXNEGO_MECH_REASON_INVALID;
    } else if (!Ok(status)) {
        return status;
    }
    // The failure's details are read only for a GSSAPI Error.
    if (d->MechReason == QXNEGO_MECH_REASON_GSSAPI_ERROR) {
        // Tags 3, 4 and 5 are all required here. The first one that fails stops the chain, and its
        // status is returned.
        status = gsspasn_get_decode_item(seq, 3, GSSPASN_TYPE_INTEGER, &d->major_status);
        if (Ok(status)) status = gsspasn_get_decode_item(seq, 4, GSSPASN_TYPE_INTEGER, &d->minor_status);
        if (Ok(status)) status = gsspasn_get_decode_item(seq, 5, GSSPASN_TYPE_BUFFER, &d->status_text);
        if (!Ok(status)) return status;
    }
    // The peer writes its output_token under tag 6, and here it becomes this side's input_token.
    // Both tags are optional.
    status = ReadOptionalBuffer(seq, 6, &d->input_token);
    if (Ok(status)) status = ReadOptionalBuffer(seq, 7, &d->authentication_id);
    return status;
}

}  // namespace

// ---- Encoding ---------------------------------------------------------------

extern "C" gssp_status QXNEGO_INT_EncodeNegMech(gssp_status* minor, gsspasn_encode_handle h, const NegMechEntry* entry) {
    // An unusable entry is refused before anything is put into the handle.
    if (entry == nullptr || !UsableOid(entry->oid)) return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_FAILURE);
    // From here on, each put runs only while status is still Ok, so the first framework failure
    // skips the rest, including the stop.
    uint32_t status = gsspasn_start_encode_sequence(h, kSeqNegMech);
    if (Ok(status)) status = gsspasn_put_encode_item(h, 0, GSSPASN_TYPE_OID, entry->oid);
    if (Ok(status)) status = PutInteger(h, 1, entry->MechState);
    // Tag 2 goes out only for a change that is being reported. The reader maps its absence to an
    // invalid reason.
    if (Ok(status) && entry->report_flag != 0) status = PutInteger(h, 2, entry->MechReason);
    // The failure details (tags 3 to 5) are written whenever the entry's major status is an error,
    // and are written as a group.
    if (Ok(status) && GSSP_ERROR(entry->major_status)) {
        status = PutInteger(h, 3, entry->major_status);
        if (Ok(status)) status = PutInteger(h, 4, entry->minor_status);
        if (Ok(status)) status = PutBuffer(h, 5, entry->status_text);
    }
    // Tags 6 and 7 are written only when they hold bytes, which the reader accepts as absent.
    if (Ok(status) && qxnego_has_bytes(&entry->output_token)) status = PutBuffer(h, 6, entry->output_token);
    if (Ok(status) && qxnego_has_bytes(&entry->authentication_id)) status = PutBuffer(h, 7, entry->authentication_id);
    // A failure leaves the sequence open. QXNEGO_INT_EncodeNegToken then closes the handle without
    // output, so the partial bytes are dropped.
    if (Ok(status)) status = gsspasn_stop_encode_sequence(h, kSeqNegMech);
    if (!Ok(status)) return AsnFailure(minor, status);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

// Writes the entries with a state change to report or still Available.
// The report flags are cleared by QXNEGO_INT_EncodeNegToken once the whole
// token exists, so that a failed encoding loses no change.
extern "C" gssp_status QXNEGO_INT_EncodeNegMechList(gssp_status* minor, gsspasn_encode_handle h, NegContext* context) {
    const NegMechList& list = context->mech_list;
    uint32_t status = gsspasn_start_encode_sequence(h, kSeqNegMech);
    if (!Ok(status)) return AsnFailure(minor, status);
    uint32_t written = 0;
    for (uint32_t k = 0; k < list.count; ++k) {
        const NegMechEntry& e = list.entries[k];
        // An entry is written if its report flag is set or if it is Available. Example: Available
        // with flag 0 is written; Rejected with flag 0 is skipped; Rejected with flag 1 is written
        // once, until the flags are cleared.
        if (e.report_flag == 0 && e.MechState != QXNEGO_MECH_STATE_AVAILABLE) continue;
        gssp_status m = 0;
        const gssp_status major = QXNEGO_INT_EncodeNegMech(&m, h, &e);
        // An entry failure returns with the sequence still open. The caller discards the handle.
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
        ++written;
    }
    // A list in which no entry qualifies is an error, even though the sequence was already
    // started.
    if (written == 0) return qxnego_result(minor, QXNEGO_E_NO_MECHS_TO_ENCODE, GSSP_S_FAILURE);
    status = gsspasn_stop_encode_sequence(h, kSeqNegMech);
    if (!Ok(status)) return AsnFailure(minor, status);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_EncodeNegTokenInit(gssp_status* minor, gsspasn_encode_handle h, NegContext* context) {
    // Only the initiator sends an Init, and only before any call has been counted.
    if (context->IsInitiator == 0 || context->call_counter != 0)
        return qxnego_result(minor, QXNEGO_E_INIT_TOKEN_NOT_FIRST, GSSP_S_FAILURE);
    // An Init may carry Incomplete or RequestMIC. Every other state is refused before encoding
    // starts.
    if (context->NegState != QXNEGO_NEG_STATE_INCOMPLETE && context->NegState != QXNEGO_NEG_STATE_REQUEST_MIC)
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_STATE, GSSP_S_FAILURE);
    if (context->mech_list.count == 0 || context->mech_list.entries == nullptr)
        return qxnego_result(minor, QXNEGO_E_MECH_LIST_EMPTY, GSSP_S_FAILURE);
    const gssp_buffer_desc& auth_id = context->authentication_id;
    // Example: sso 0 with an empty authentication ID gives QXNEGO_E_NO_AUTH_ID, and sso 1 with any
    // ID bytes or pointer gives QXNEGO_E_INTERNAL.
    if (context->sso != 1 && !qxnego_has_bytes(&auth_id)) return qxnego_result(minor, QXNEGO_E_NO_AUTH_ID, GSSP_S_FAILURE);
    if (context->sso == 1 && (auth_id.length != 0 || auth_id.value != nullptr))
        return qxnego_result(minor, QXNEGO_E_INTERNAL, GSSP_S_FAILURE);

    uint32_t status = gsspasn_start_encode_sequence(h, kSeqInit);
    if (!Ok(status)) return AsnFailure(minor, status);
    gssp_status m = 0;
    // The mechanism list is item [0], written inside the outer sequence before NegState. This
    // matches the order the decoder reads in.
    const gssp_status major = QXNEGO_INT_EncodeNegMechList(&m, h, context);
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    status = PutInteger(h, 1, context->NegState);
    // Exactly one of tags 2 and 3 is written, chosen by whether sso is zero.
    if (Ok(status) && context->sso == 0) status = PutBuffer(h, 2, auth_id);
    if (Ok(status) && context->sso != 0) status = PutInteger(h, 3, 1);
    // User and profile are sent only when they hold bytes.
    if (Ok(status) && qxnego_has_bytes(&context->user)) status = PutBuffer(h, 4, context->user);
    if (Ok(status) && qxnego_has_bytes(&context->profile)) status = PutBuffer(h, 5, context->profile);
    if (Ok(status)) status = gsspasn_stop_encode_sequence(h, kSeqInit);
    if (!Ok(status)) return AsnFailure(minor, status);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_EncodeNegTokenResp(gssp_status* minor, gsspasn_encode_handle h, NegContext* context) {
    // This range test relies on the numeric order of the state constants, from Completed up to
    // RequestMIC.
    const uint32_t state = context->NegState;
    if (state < QXNEGO_NEG_STATE_COMPLETED || state > QXNEGO_NEG_STATE_REQUEST_MIC)
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_STATE, GSSP_S_FAILURE);
    const NegMechList& list = context->mech_list;
    if (list.count == 0 || list.entries == nullptr) return qxnego_result(minor, QXNEGO_E_MECH_LIST_EMPTY, GSSP_S_FAILURE);
    const gssp_OID_desc* selected = nullptr;
    if (state == QXNEGO_NEG_STATE_COMPLETED) {
        // An index of -1 or one past the list leaves selected null, which is refused on the next
        // line.
        const int32_t k = context->selected_entry_index;
        if (k >= 0 && (uint32_t)k < list.count) selected = list.entries[k].oid;
        if (!UsableOid(selected)) return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_FAILURE);
    }

    uint32_t status = gsspasn_start_encode_sequence(h, kSeqResp);
    if (!Ok(status)) return AsnFailure(minor, status);
    gssp_status m = 0;
    const gssp_status major = QXNEGO_INT_EncodeNegMechList(&m, h, context);
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    status = PutInteger(h, 1, state);
    // The selected OID is written only for Completed, since selected stays null otherwise.
    if (Ok(status) && selected != nullptr) status = gsspasn_put_encode_item(h, 2, GSSPASN_TYPE_OID, selected);
    // Tag 3 carries the flag's own value and is written only when it is nonzero.
    if (Ok(status) && context->IsPolicyApplied != 0) status = PutInteger(h, 3, context->IsPolicyApplied);
    if (Ok(status)) status = gsspasn_stop_encode_sequence(h, kSeqResp);
    if (!Ok(status)) return AsnFailure(minor, status);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_EncodeNegToken(gssp_status* minor, uint32_t NegTokenType, NegContext* context,
                                                 gssp_buffer_t output) {
    // The output is checked first and cleared next, so every later failure returns it empty.
    if (output == nullptr)
        return qxnego_result(minor, QXNEGO_E_NULL_BUFFER, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    qxnego_clear_buffer(output);
    if (context == nullptr)
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);
    // Once the peer has reported its outcome there is nothing more to send.
    if (context->NegStateFromPeer != QXNEGO_NEG_STATE_INCOMPLETE) return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);

    gsspasn_encode_handle h = nullptr;
    // If the open fails, there is no handle and nothing to close. After a successful open, every
    // exit below passes through a close.
    uint32_t status = gsspasn_open_encode_handle(&h);
    if (!Ok(status)) return AsnFailure(minor, status);
    gssp_status m = QXNEGO_S_SUCCESS;
    gssp_status major = 0;
    status = gsspasn_set_encode_tagging(h, kTagging);
    if (!Ok(status)) {
        // Each branch only sets major and m, so the single close below handles all of them.
        major = AsnFailure(&m, status);
    } else if (NegTokenType == QXNEGO_TOKEN_INIT) {
        major = QXNEGO_INT_EncodeNegTokenInit(&m, h, context);
    } else if (NegTokenType == QXNEGO_TOKEN_RESP) {
        major = QXNEGO_INT_EncodeNegTokenResp(&m, h, context);
    } else {
        major = qxnego_result(&m, QXNEGO_E_BAD_TOKEN_TYPE, GSSP_S_FAILURE);
    }
    if (GSSP_ERROR(major)) {
        gsspasn_close_encode_handle(&h, nullptr);  // nothing half-built leaves
        return qxnego_result(minor, m, major);
    }
    // Closing with an output buffer is what hands the encoded bytes to the caller.
    status = gsspasn_close_encode_handle(&h, output);
    // A close failure returns before the flags are cleared, so the same changes are reported again
    // next time.
    if (!Ok(status)) return AsnFailure(minor, status);
    // Every entry with a report flag was written: the peer now has them.
    for (uint32_t k = 0; k < context->mech_list.count; ++k) context->mech_list.entries[k].report_flag = 0;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

// ---- Decoding ---------------------------------------------------------------

extern "C" gssp_status QXNEGO_INT_DecodeNegMech(gssp_status* minor, gsspasn_decode_handle h, NegContext* context) {
    gsspasn_sequence_t seq = nullptr;
    int found = 0;
    // Called once for each item that DecodeNegMechList counted.
    const uint32_t status = gsspasn_get_decode_sequence(h, kSeqNegMech, &seq, &found);
    if (!Ok(status)) return AsnFailure(minor, status);
    if (found <= 0) return qxnego_result(minor, QXNEGO_E_NEGMECH_DECODE, GSSP_S_FAILURE);

    NegMechEntry decoded;
    // Zeroing the record means that ReleaseDecoded, after an early failure, sees null pointers and
    // frees nothing that was never set.
    memset(&decoded, 0, sizeof decoded);
    // Set to -1 instead of the zero from memset, so that index 0 is not implied.
    decoded.mech_index = -1;
    gssp_status m = 0;
    gssp_status major = ReadNegMechOid(&m, seq, &decoded);
    if (!GSSP_ERROR(major)) {
        const uint32_t field_status = ReadNegMechFields(seq, &decoded);
        // A field failure also goes through ReleaseDecoded, which frees the OID copy and any
        // buffers already read.
        if (!Ok(field_status)) major = AsnFailure(&m, field_status);
    }
    if (GSSP_ERROR(major)) {
        ReleaseDecoded(&decoded);
        return qxnego_result(minor, m, major);
    }
    // The merge takes over or gives back everything the record holds.
    major = QXNEGO_INT_ProcessNegMech(&m, &decoded, context);
    // The merge's major status is reduced to plain GSSP_S_FAILURE, and its minor code is kept.
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, GSSP_S_FAILURE);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_DecodeNegMechList(gssp_status* minor, gsspasn_decode_handle h, NegContext* context) {
    gsspasn_sequence_t seq = nullptr;
    int found = 0;
    const uint32_t status = gsspasn_get_decode_sequence(h, kSeqNegMech, &seq, &found);
    if (!Ok(status)) return AsnFailure(minor, status);
    if (found <= 0) return qxnego_result(minor, QXNEGO_E_MECH_LIST_EMPTY, GSSP_S_FAILURE);
    // The count is capped before any entry is merged, so an oversized list changes nothing in the
    // context.
    if (found > QXNEGO_MAX_NEGMECHS) return qxnego_result(minor, QXNEGO_E_NEGMECH_DECODE, GSSP_S_FAILURE);
    for (int k = 0; k < found; ++k) {
        gssp_status m = 0;
        const gssp_status major = QXNEGO_INT_DecodeNegMech(&m, h, context);
        // The first failing entry stops the loop. Entries merged before it stay in the context.
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    }
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_DecodeNegTokenInit(gssp_status* minor, gsspasn_decode_handle h, NegContext* context) {
    gsspasn_sequence_t top = nullptr;
    int found = 0;
    // Looks for top sequence 0. A NegTokenResp fails here with QXNEGO_E_INIT_TOKEN_DECODE.
    uint32_t status = gsspasn_get_top_decode_sequence(h, kSeqInit, &top, &found);
    if (!Ok(status)) return AsnFailure(minor, status);
    if (found <= 0) return qxnego_result(minor, QXNEGO_E_INIT_TOKEN_DECODE, GSSP_S_FAILURE);
    gssp_status m = 0;
    // The list is merged before NegState is read, so a bad state still leaves the merged entries
    // in place.
    gssp_status major = QXNEGO_INT_DecodeNegMechList(&m, h, context);
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);

    uint32_t state = 0;
    major = ReadPeerState(&m, top, false, &state);
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    // NegStateFromPeer is written only after ReadPeerState has accepted the value. Any state other
    // than Incomplete is also logged.
    context->NegStateFromPeer = state;
    if (state != QXNEGO_NEG_STATE_INCOMPLETE) {
        major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_INIT_PEER_STATE, nullptr, context);
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    }

    // A present tag 2 replaces the context's authentication ID.
    status = ReadOptionalBuffer(top, 2, &context->authentication_id);
    if (Ok(status)) {
        uint32_t sso = 0;
        status = gsspasn_get_decode_item(top, 3, GSSPASN_TYPE_INTEGER, &sso);
        // sso changes only when tag 3 is present. An absent tag keeps whatever value the context
        // already held.
        if (Ok(status)) context->sso = sso;
        if (status == QXGSS_MINOR_ASN_ITEM_ABSENT) status = QXGSS_MINOR_SUCCESS;
    }
    if (Ok(status)) status = ReadOptionalBuffer(top, 4, &context->user);
    if (Ok(status)) status = ReadOptionalBuffer(top, 5, &context->profile);
    if (!Ok(status)) return AsnFailure(minor, status);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

namespace {

// The selection a Completed peer reports: the first entry with that OID.
gssp_status TakePeerSelection(gssp_status* minor, gsspasn_sequence_t top, NegContext* context) {
    gssp_OID_desc oid = {0, nullptr};
    // A Completed response must carry tag 2. If it is absent, the decode fails.
    const uint32_t status = gsspasn_get_decode_item(top, 2, GSSPASN_TYPE_OID, &oid);
    if (!Ok(status)) return AsnFailure(minor, status);
    // The default is "not found". Example: a usable OID that matches no entry leaves major at
    // GSSP_S_FAILURE with QXNEGO_E_SELECTED_MECH_NOT_FOUND.
    gssp_status m = QXNEGO_E_SELECTED_MECH_NOT_FOUND;
    gssp_status major = GSSP_S_FAILURE;
    if (!UsableOid(&oid)) {
        m = QXNEGO_E_SELECTED_OID_DECODE;
    } else {
        NegMechList& list = context->mech_list;
        for (uint32_t k = 0; k < list.count; ++k) {
            int differs = 1;
            gssp_status cm = 0;
            // A compare error stops the search and reports the compare's own minor code.
            if (GSSP_ERROR(gssp_compare_oids(&cm, list.entries[k].oid, &oid, &differs))) {
                m = cm;
                break;
            }
            if (differs != 0) continue;
            // The first matching entry wins. Both the entry index and the framework table index
            // are recorded from it.
            context->selected_entry_index = (int32_t)k;
            context->selected_mech_index = list.entries[k].mech_index;
            m = QXNEGO_S_SUCCESS;
            major = 0;
            break;
        }
    }
    // The framework's OID bytes are malloc'd and are freed on every path.
    std::free(oid.elements);
    return qxnego_result(minor, m, major);
}

}  // namespace

extern "C" gssp_status QXNEGO_INT_DecodeNegTokenResp(gssp_status* minor, gsspasn_decode_handle h, NegContext* context) {
    gsspasn_sequence_t top = nullptr;
    int found = 0;
    uint32_t status = gsspasn_get_top_decode_sequence(h, kSeqResp, &top, &found);
    if (!Ok(status)) return AsnFailure(minor, status);
    if (found <= 0) return qxnego_result(minor, QXNEGO_E_RESP_TOKEN_DECODE, GSSP_S_FAILURE);
    gssp_status m = 0;
    gssp_status major = QXNEGO_INT_DecodeNegMechList(&m, h, context);
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);

    uint32_t state = 0;
    // Reject is accepted here, unlike in an Init.
    major = ReadPeerState(&m, top, true, &state);
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    context->NegStateFromPeer = state;
    if (state != QXNEGO_NEG_STATE_INCOMPLETE) {
        major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_RESP_PEER_STATE, nullptr, context);
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    }
    // Only Completed carries a selection. With Incomplete or Reject, the selection indices stay as
    // they were.
    if (state == QXNEGO_NEG_STATE_COMPLETED) {
        major = TakePeerSelection(&m, top, context);
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    }
    // Only the server applies the policy: the flag is news for a client,
    // and an acceptor never takes it from its peer.
    if (context->IsInitiator != 0 && context->IsPolicyApplied == 0) {
        uint32_t applied = 0;
        status = gsspasn_get_decode_item(top, 3, GSSPASN_TYPE_INTEGER, &applied);
        // An absent tag 3 ends the decode with success, leaving the flag at zero.
        if (status == QXGSS_MINOR_ASN_ITEM_ABSENT) return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
        if (!Ok(status)) return AsnFailure(minor, status);
        // A zero value is stored as well, but only a nonzero one is logged.
        context->IsPolicyApplied = applied;
        if (applied != 0) {
            major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_RESP_POLICY_AT_SERVER, nullptr, context);
            if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
        }
    }
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_DecodeNegToken(gssp_status* minor, uint32_t NegTokenType, const gssp_buffer_desc* input,
                                                 NegContext* context) {
    // The token type is checked first, so an unknown type is refused before the input is looked
    // at.
    if (NegTokenType != QXNEGO_TOKEN_INIT && NegTokenType != QXNEGO_TOKEN_RESP)
        return qxnego_result(minor, QXNEGO_E_BAD_TOKEN_TYPE, GSSP_S_FAILURE);
    // A null or empty input is refused before any handle is opened.
    if (input == nullptr || !qxnego_has_bytes(input))
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);
    if (context == nullptr)
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);

    gsspasn_decode_handle h = nullptr;
    uint32_t status = gsspasn_open_decode_handle(&h, input);
    if (!Ok(status)) return AsnFailure(minor, status);
    gssp_status m = QXNEGO_S_SUCCESS;
    gssp_status major = 0;
    // As in encoding, each branch only sets major and m, so the close below runs on every path.
    status = gsspasn_set_decode_tagging(h, kTagging);
    if (!Ok(status)) {
        major = AsnFailure(&m, status);
    } else if (NegTokenType == QXNEGO_TOKEN_INIT) {
        major = QXNEGO_INT_DecodeNegTokenInit(&m, h, context);
    } else {
        major = QXNEGO_INT_DecodeNegTokenResp(&m, h, context);
    }
    status = gsspasn_close_decode_handle(&h);
    // A close failure is reported only when decoding succeeded. Otherwise the decode error's codes
    // are returned.
    if (!GSSP_ERROR(major) && !Ok(status)) major = AsnFailure(&m, status);
    return qxnego_result(minor, m, major);
}
