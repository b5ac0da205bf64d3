// The steps of the exchange that drive the negotiated mechanisms: their
// credentials, their own init or accept calls (all still in the race run in
// the same leg), and the negotiation's result so far. A mechanism that fails
// only leaves the race; the call goes on with the others.
#include "exchange.h"

#include "gssp2qxnego.h"
#include "mech_table.h"
#include "mechanism_status.h"
#include "neg_log.h"
#include "neg_mech_list.h"
#include "plugin_buffers.h"
#include "process_state.h"
#include "status_result.h"

namespace {

// Each exported step starts here, so its loop may index entries[0..count). Null context gives
// BAD_NEG_CONTEXT, a null array gives MECH_LIST_EMPTY and a zero count gives NO_MECHS_AVAILABLE,
// all with GSSP_S_FAILURE.
gssp_status CheckList(gssp_status* minor, const NegContext* context) {
    if (context == nullptr) return qxnego_result(minor, QXNEGO_E_BAD_NEG_CONTEXT, GSSP_S_FAILURE);
    if (context->mech_list.entries == nullptr) return qxnego_result(minor, QXNEGO_E_MECH_LIST_EMPTY, GSSP_S_FAILURE);
    if (context->mech_list.count == 0) return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

// Takes a failed mechanism out of the race: Rejected for a GSS-API error,
// with the failing call's status and the mechanism's own text for it, and a
// log record. Only a failure to record the change fails the caller.
gssp_status Reject(gssp_status* minor, NegMechEntry* e, const gssp_mech_info* mech, gssp_status failed_major,
                   gssp_status failed_minor, const char* log_text, NegContext* context) {
    // Stays empty when the mechanism has no display_status, so the rejection is recorded without a
    // text.
    gssp_buffer_desc text = {0, nullptr};
    if (mech != nullptr && mech->display_status != nullptr) {
        gssp_status m = 0;
        uint32_t message_context = 0;
        // A zero message_context asks for the first message. On failure any partial buffer is
        // given back and cleared, so the state is set without a text rather than with half of one.
        if (GSSP_ERROR(mech->display_status(&m, failed_minor, GSSP_C_MECH_CODE, e->oid, &message_context, &text))) {
            gssp_status ignored = 0;
            if (text.value != nullptr) gssp_release_buffer(&ignored, &text);
            qxnego_clear_buffer(&text);
        }
    }
    gssp_status m = 0;
    // The text buffer is released right after this call, whether or not the state was set.
    gssp_status major = QXNEGO_INT_SetMechState(&m, QXNEGO_MECH_STATE_REJECTED, QXNEGO_MECH_REASON_GSSAPI_ERROR,
                                                failed_major, failed_minor, &text, e);
    gssp_status ignored = 0;
    if (text.value != nullptr) gssp_release_buffer(&ignored, &text);
    if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    // The log record is written only once the Rejected state is in place, so a log entry never
    // describes a change that was not made.
    return QXNEGO_INT_NegLogEntry(minor, log_text, e, context);
}

// Three log texts for one kind of leg. AfterLeg picks one by outcome, so init and accept share the
// same outcome handling.
struct LegTexts {
    const char* failed;
    const char* continued;
    const char* established;
};
const LegTexts kInitTexts = {QXNEGO_LOG_INIT_FAILED, QXNEGO_LOG_INIT_CONTINUE, QXNEGO_LOG_INIT_ESTABLISHED};
const LegTexts kAcceptTexts = {QXNEGO_LOG_ACCEPT_FAILED, QXNEGO_LOG_ACCEPT_CONTINUE, QXNEGO_LOG_ACCEPT_ESTABLISHED};

// One leg for one mechanism: the outcome of its init or accept call.
gssp_status AfterLeg(gssp_status* minor, NegMechEntry* e, const gssp_mech_info* mech, gssp_status leg_major,
                     gssp_status leg_minor, const LegTexts& texts, NegContext* context) {
    // A failing leg first deletes the mechanism's partial context. If that delete fails, the whole
    // call fails with the delete's status, and the entry is neither rejected nor cleared.
    if (GSSP_ERROR(leg_major)) {
        if (e->context != nullptr && mech != nullptr && mech->delete_sec_context != nullptr) {
            gssp_status m = 0;
            const gssp_status major = mech->delete_sec_context(&m, &e->context, nullptr);
            if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
            // Cleared so that no later step hands the deleted handle back to the mechanism.
            e->context = nullptr;
        }
        return Reject(minor, e, mech, leg_major, leg_minor, texts.failed, context);
    }
    // A leg that needs more tokens stays in the race: IsCtxEstablished remains 0, so the next leg
    // calls this mechanism again.
    if ((leg_major & GSSP_S_CONTINUE_NEEDED) != 0) return QXNEGO_INT_NegLogEntry(minor, texts.continued, e, context);
    // Once marked established, InRace excludes the entry, so later legs skip it. The server's
    // authenticated-user check only looks at such entries.
    e->IsCtxEstablished = 1;
    return QXNEGO_INT_NegLogEntry(minor, texts.established, e, context);
}

// Any state but Rejected counts, as long as the mechanism's own context is not yet complete. For
// example, an Available entry that finished in an earlier leg is skipped.
bool InRace(const NegMechEntry& e) {
    return e.MechState != QXNEGO_MECH_STATE_REJECTED && e.IsCtxEstablished == 0;
}

// The previous leg's token must be released before the mechanism writes a new one into
// output_token; otherwise its pointer would be overwritten and the bytes never given back.
void ReleaseOutputToken(NegMechEntry* e) {
    gssp_status ignored = 0;
    if (e->output_token.value != nullptr) gssp_release_buffer(&ignored, &e->output_token);
    qxnego_clear_buffer(&e->output_token);
}

}  // namespace

// A null *name is left alone. Otherwise the mechanism's own release_name is used when it has one,
// else the framework's, and *name ends up null either way.
extern "C" void QXNEGO_INT_ReleaseMechName(const gssp_mech_info* mech, gssp_name_t* name) {
    if (*name == nullptr) return;
    gssp_status ignored = 0;
    if (mech != nullptr && mech->release_name != nullptr) {
        mech->release_name(&ignored, name);
    } else {
        gssp_release_name(&ignored, name);
    }
    *name = nullptr;
}

extern "C" gssp_status QXNEGO_INT_Mechs_Acquire_Creds(gssp_status* minor, const NegCredential* credential,
                                                      NegContext* context) {
    gssp_status major = CheckList(minor, context);
    if (GSSP_ERROR(major)) return major;
    // A server without a credential acquires nothing per mechanism; only a log record is written.
    if (!context->IsInitiator && credential == nullptr) {
        major = QXNEGO_INT_NegLogEntry(minor, QXNEGO_LOG_ACQUIRE_NOT_NEEDED, nullptr, context);
        if (GSSP_ERROR(major)) return major;
        return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
    }
    // Only Available entries are asked for credentials; rejected or otherwise advanced entries
    // keep what they hold.
    for (uint32_t k = 0; k < context->mech_list.count; ++k) {
        NegMechEntry* e = &context->mech_list.entries[k];
        if (e->MechState != QXNEGO_MECH_STATE_AVAILABLE) continue;
        const gssp_mech_info* mech = qxnego_mech_info(e->mech_index);
        gssp_status m = 0;
        gssp_OID_set wanted = nullptr;
        // Each mechanism is asked with a one-member set holding just its own OID.
        gssp_status step = gssp_create_empty_oid_set(&m, &wanted);
        if (!GSSP_ERROR(step)) step = gssp_add_oid_set_member(&m, e->oid, &wanted);
        if (!GSSP_ERROR(step)) {
            // A mechanism without acquire_cred is treated as an UNAVAILABLE failure, so it is
            // rejected below like any other failure.
            if (mech == nullptr || mech->acquire_cred == nullptr) {
                step = GSSP_S_UNAVAILABLE;
                m = QXGSS_MINOR_UNAVAILABLE;
            } else if (credential != nullptr) {
                step = mech->acquire_cred(&m, credential->name, credential->time_req, wanted,
                                          (int)credential->cred_usage, &e->credential, nullptr, nullptr);
            } else {
                // Reached only on the client without a credential (the server case returned
                // above): the mechanism's default initiating credential, with no time limit.
                step = mech->acquire_cred(&m, nullptr, GSSP_C_INDEFINITE, wanted, GSSP_C_INITIATE, &e->credential,
                                          nullptr, nullptr);
            }
        }
        // The set is released on every path, including when it was created but adding the member
        // failed.
        if (wanted != nullptr) {
            gssp_status ignored = 0;
            gssp_release_oid_set(&ignored, &wanted);
        }
        if (GSSP_ERROR(step)) {
            // Cleared so that the later init or accept legs never pass a credential from a failed
            // acquire.
            e->credential = nullptr;
            // A failing mechanism only leaves the race. The loop stops only when recording the
            // rejection or the success log fails.
            major = Reject(minor, e, mech, step, m, QXNEGO_LOG_ACQUIRE_FAILED, context);
        } else {
            major = QXNEGO_INT_NegLogEntry(minor, QXNEGO_LOG_ACQUIRE_SUCCEEDED, e, context);
        }
        if (GSSP_ERROR(major)) return major;
    }
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_Mechs_Init_Contexts(gssp_status* minor, gssp_name_t target_name, uint32_t req_flags,
                                                      uint32_t time_req, gssp_channel_bindings_t input_chan_bindings,
                                                      int want_actual_mech, int want_ret_flags, int want_time_rec,
                                                      NegContext* context) {
    gssp_status major = CheckList(minor, context);
    if (GSSP_ERROR(major)) return major;
    for (uint32_t k = 0; k < context->mech_list.count; ++k) {
        NegMechEntry* e = &context->mech_list.entries[k];
        if (!InRace(*e)) continue;
        const gssp_mech_info* mech = qxnego_mech_info(e->mech_index);
        // These defaults stand when the mechanism has no init_sec_context. AfterLeg then sees
        // UNAVAILABLE and rejects the entry.
        gssp_status m = QXGSS_MINOR_UNAVAILABLE;
        gssp_status leg = GSSP_S_UNAVAILABLE;
        if (mech != nullptr && mech->init_sec_context != nullptr) {
            ReleaseOutputToken(e);
            // Each entry uses its own credential, context and input token. The want_* flags decide
            // whether the optional outputs are requested at all.
            leg = mech->init_sec_context(&m, e->credential, &e->context, target_name, e->oid, req_flags, time_req,
                                         input_chan_bindings, &e->input_token,
                                         want_actual_mech ? &e->actual_mech : nullptr, &e->output_token,
                                         want_ret_flags ? &e->ret_flags : nullptr,
                                         want_time_rec ? &e->time_rec : nullptr);
        }
        major = AfterLeg(minor, e, mech, leg, m, kInitTexts, context);
        if (GSSP_ERROR(major)) return major;
    }
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_Mechs_Accept_Contexts(gssp_status* minor, gssp_channel_bindings_t input_chan_bindings,
                                                        int want_src_name, int want_mech_type, int want_ret_flags,
                                                        int want_time_rec, int want_delegated_cred,
                                                        NegContext* context) {
    gssp_status major = CheckList(minor, context);
    if (GSSP_ERROR(major)) return major;
    for (uint32_t k = 0; k < context->mech_list.count; ++k) {
        NegMechEntry* e = &context->mech_list.entries[k];
        if (!InRace(*e)) continue;
        const gssp_mech_info* mech = qxnego_mech_info(e->mech_index);
        gssp_status m = QXGSS_MINOR_UNAVAILABLE;
        // Same default as the init leg: a mechanism without accept_sec_context is rejected by
        // AfterLeg as UNAVAILABLE.
        gssp_status leg = GSSP_S_UNAVAILABLE;
        if (mech != nullptr && mech->accept_sec_context != nullptr) {
            ReleaseOutputToken(e);
            // A name or credential left from an earlier leg is given back
            // before the mechanism may hand out a new one. A credential that
            // only the mechanism could release (it has no release_cred)
            // stays with the entry, and no new one is asked for in its place.
            if (want_src_name) QXNEGO_INT_ReleaseMechName(mech, &e->src_name);
            if (want_delegated_cred && e->delegated_cred != nullptr && mech->release_cred != nullptr) {
                gssp_status ignored = 0;
                mech->release_cred(&ignored, &e->delegated_cred);
                e->delegated_cred = nullptr;
            }
            const bool ask_delegated = want_delegated_cred && e->delegated_cred == nullptr;
            leg = mech->accept_sec_context(&m, &e->context, e->credential, &e->input_token, input_chan_bindings,
                                           want_src_name ? &e->src_name : nullptr,
                                           want_mech_type ? &e->actual_mech : nullptr, &e->output_token,
                                           want_ret_flags ? &e->ret_flags : nullptr,
                                           want_time_rec ? &e->time_rec : nullptr,
                                           ask_delegated ? &e->delegated_cred : nullptr);
        }
        major = AfterLeg(minor, e, mech, leg, m, kAcceptTexts, context);
        if (GSSP_ERROR(major)) return major;
    }
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_GetNegResult(gssp_status* minor, NegContext* context, gssp_name_t* src_name,
                                               gssp_OID* actual_mech, uint32_t* ret_flags, uint32_t* time_rec,
                                               gssp_cred_id_t* delegated_cred) {
    // Every output is set to its default before any check, so every failure return leaves the
    // caller's outputs defined; actual_mech defaults to this plug-in's own OID.
    if (src_name != nullptr) *src_name = nullptr;
    if (actual_mech != nullptr) *actual_mech = qxnego_process_state.own_oid;
    if (ret_flags != nullptr) *ret_flags = 0;
    if (time_rec != nullptr) *time_rec = 0;
    if (delegated_cred != nullptr) *delegated_cred = nullptr;
    if (context == nullptr)
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    gssp_status major = CheckList(minor, context);
    if (GSSP_ERROR(major)) return major;
    switch (context->NegState) {
    case QXNEGO_NEG_STATE_COMPLETED: {
        // The index must be in range and point at a Selected entry. For example, at = -1, or an
        // index equal to count, gives COMPLETED_WITHOUT_MECH.
        const int32_t at = context->selected_entry_index;
        if (at < 0 || (uint32_t)at >= context->mech_list.count ||
            context->mech_list.entries[at].MechState != QXNEGO_MECH_STATE_SELECTED)
            return qxnego_result(minor, QXNEGO_E_COMPLETED_WITHOUT_MECH, GSSP_S_FAILURE);
        NegMechEntry* e = &context->mech_list.entries[at];
        if (src_name != nullptr) {
            gssp_status m = 0;
            // The caller receives its own duplicate. On failure the other outputs keep their
            // defaults.
            major = gssp_duplicate_name(&m, (const gssp_name_desc*)e->src_name, src_name);
            if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
        }
        if (actual_mech != nullptr) *actual_mech = e->actual_mech;
        if (ret_flags != nullptr) *ret_flags = e->ret_flags;
        if (time_rec != nullptr) *time_rec = e->time_rec;
        // Ownership of the delegated credential moves to the caller: the entry's pointer is
        // cleared, so a second call returns null.
        if (delegated_cred != nullptr) {
            *delegated_cred = e->delegated_cred;
            e->delegated_cred = nullptr;
        }
        return qxnego_result(minor, QXNEGO_S_SUCCESS, GSSP_S_COMPLETE);
    }
    case QXNEGO_NEG_STATE_INCOMPLETE:
        // The negotiation needs more legs; the caller must keep exchanging tokens.
        return qxnego_result(minor, QXNEGO_S_CONTINUE_NEEDED, GSSP_S_CONTINUE_NEEDED);
    case QXNEGO_NEG_STATE_REJECT:
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    // This state is not handled here, so it fails rather than being treated as complete.
    case QXNEGO_NEG_STATE_REQUEST_MIC:
        return qxnego_result(minor, QXNEGO_E_UNSUPPORTED_NEG_STATE, GSSP_S_FAILURE);
    default:
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_STATE, GSSP_S_FAILURE);
    }
}
