// The negotiating mechanism's context: creation on the first init or accept
// call, deletion, and what the application may ask of it.
#include "neg_context.h"

#include <cstring>
#include <initializer_list>

#include "gssp2qxnego.h"
#include "mech_table.h"
#include "mechanism_status.h"
#include "neg_log.h"
#include "neg_mech_list.h"
#include "plugin_buffers.h"
#include "plugin_memory.h"
#include "process_state.h"
#include "status_result.h"

namespace {

// Keeps the last failing step's status while the others still run.
struct LastFailure {
    // major 0 means no step has failed yet, so a run with no failures reports success with minor
    // QXNEGO_S_SUCCESS.
    gssp_status major = 0;
    gssp_status minor = QXNEGO_S_SUCCESS;
    // Only an error major overwrites the fields, so a later failure replaces an earlier one and a
    // successful step never clears a failure.
    void note(gssp_status step_major, gssp_status step_minor) {
        if (GSSP_ERROR(step_major)) {
            major = step_major;
            minor = step_minor;
        }
    }
};

}  // namespace

// The caller is meant to call this on every init or accept call: a handle that already holds a
// context is left untouched and reported as success. calloc zeroes every field not set below.
extern "C" gssp_status QXNEGO_INT_CreateNegContext(gssp_status* minor, uint32_t IsInitiator,
                                                   gssp_ctx_id_t* context_handle) {
    if (context_handle == nullptr)
        return qxnego_result(minor, QXNEGO_E_BAD_CONTEXT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_NO_CONTEXT);
    if (*context_handle != nullptr) return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
    NegContext* context = (NegContext*)qxnego_calloc(1, sizeof(NegContext));
    if (context == nullptr) return qxnego_result(minor, QXNEGO_E_CALLOC, GSSP_S_FAILURE);
    context->IsInitiator = IsInitiator;
    context->call_counter = 0;
    context->NegState = QXNEGO_NEG_STATE_INCOMPLETE;
    context->NegStateFromPeer = QXNEGO_NEG_STATE_INCOMPLETE;
    // -1 in both indexes means no mechanism has been selected; QXNEGO_inquire_context rejects a
    // negative entry index.
    context->selected_mech_index = -1;
    context->selected_entry_index = -1;

    gssp_status m = 0;
    // The log is created before the mechanism list, and the list is copied only if the log
    // succeeded, so QXNEGO_INT_GetNegMechList always receives a context that already has a log.
    gssp_status major = QXNEGO_INT_InitNegLog(&m, context);
    if (!GSSP_ERROR(major))
        major = QXNEGO_INT_GetNegMechList(&m, &qxnego_process_state.mech_list, &context->mech_list, context);
    // The failure is torn down through the public delete path, which skips a log without records
    // and buffers without values. The caller's handle is never set, and the failing step's minor m
    // is reported rather than the delete's status.
    if (GSSP_ERROR(major)) {
        gssp_ctx_id_t half_built = context;
        gssp_status ignored = 0;
        QXNEGO_delete_sec_context(&ignored, &half_built, nullptr);
        return qxnego_result(minor, m, major);
    }
    *context_handle = context;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_DeleteNegContext(gssp_status* minor, NegContext* context) {
    if (context == nullptr)
        return qxnego_result(minor, QXNEGO_E_BAD_NEG_CONTEXT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    // Every part is released even after a failure, so a single bad buffer cannot leak the rest;
    // the status of the last failing part is returned.
    LastFailure last;
    gssp_status m = 0;
    // Only buffers holding a value are released. Each buffer is then cleared, so a second release
    // finds nothing to free.
    for (gssp_buffer_desc* b : {&context->authentication_id, &context->user, &context->profile}) {
        if (b->value != nullptr) last.note(gssp_release_buffer(&m, b), m);
        qxnego_clear_buffer(b);
    }
    last.note(QXNEGO_INT_ReleaseNegMechList(&m, &context->mech_list), m);
    // The log is released only when it has a record array, which covers a context whose
    // QXNEGO_INT_InitNegLog failed.
    if (context->log.records != nullptr) last.note(QXNEGO_INT_ReleaseNegLog(&m, context), m);
    return qxnego_result(minor, last.minor, last.major);
}

// A null handle pointer is reported as an inaccessible write and a null context as an inaccessible
// read, so callers can tell the two cases apart.
extern "C" gssp_status QXNEGO_delete_sec_context(gssp_status* minor, gssp_ctx_id_t* context_handle,
                                                 gssp_buffer_t output_token) {
    if (context_handle == nullptr)
        return qxnego_result(minor, QXNEGO_E_BAD_CONTEXT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_NO_CONTEXT);
    if (*context_handle == nullptr)
        return qxnego_result(minor, QXNEGO_E_BAD_CONTEXT, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_NO_CONTEXT);
    NegContext* context = (NegContext*)*context_handle;
    gssp_status m = 0;
    const gssp_status major = QXNEGO_INT_DeleteNegContext(&m, context);
    // user_properties is released through the secure release call here because
    // QXNEGO_INT_DeleteNegContext does not touch it. This must happen before qxnego_free, since it
    // reads the context.
    if (context->user_properties.value != nullptr) {
        gssp_status ignored = 0;
        gssp_release_secure_buffer(&ignored, &context->user_properties);
    }
    // The context memory is freed even when the inner delete failed, so a failed delete still ends
    // the context.
    qxnego_free(context);
    if (output_token != nullptr) {
        qxnego_clear_buffer(output_token);
    }
    *context_handle = nullptr;
    // The inner delete's failure is reported, but the handle is already null at this point, so the
    // caller must not delete it again.
    return GSSP_ERROR(major) ? qxnego_result(minor, m, major) : qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_inquire_context(gssp_status* minor, gssp_ctx_id_t context_handle, gssp_name_t* src_name,
                                              gssp_name_t* targ_name, uint32_t* lifetime_rec, gssp_OID* mech_type,
                                              uint32_t* ctx_flags, int* locally_initiated, int* open) {
    const NegContext* context = (const NegContext*)context_handle;
    if (context == nullptr)
        return qxnego_result(minor, QXNEGO_E_MEMORY_ACCESS, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_NO_CONTEXT);
    // Once negotiation has completed, the question goes to the selected mechanism, using that
    // mechanism's own context from its entry. Before completion, the answer describes the
    // negotiation itself.
    if (context->NegState == QXNEGO_NEG_STATE_COMPLETED) {
        const gssp_mech_info* info = qxnego_mech_info(context->selected_mech_index);
        // The framework index must resolve to mechanism info, and the entry index must lie in 0 to
        // count-1. For example, with 3 entries, index 3 or -1 fails here instead of reading past
        // the array.
        if (info == nullptr || context->selected_entry_index < 0 ||
            (uint32_t)context->selected_entry_index >= context->mech_list.count)
            return qxnego_result(minor, QXNEGO_E_BAD_NEG_CONTEXT, GSSP_S_FAILURE);
        const gssp_inquire_context_fn inquire = info->inquire_context;
        if (inquire == nullptr) return qxnego_result(minor, QXNEGO_E_NOT_IMPLEMENTED, GSSP_S_FAILURE);
        gssp_status m = 0;
        const gssp_status major = inquire(&m, context->mech_list.entries[context->selected_entry_index].context,
                                          src_name, targ_name, lifetime_rec, mech_type, ctx_flags, locally_initiated,
                                          open);
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
        return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
    }
    // Before completion, src_name and targ_name are not written. locally_initiated is reduced to
    // exactly 0 or 1, and open is 0 because no mechanism has been selected yet.
    if (lifetime_rec != nullptr) *lifetime_rec = GSSP_C_INDEFINITE;
    if (mech_type != nullptr) *mech_type = qxnego_process_state.own_oid;
    if (ctx_flags != nullptr) *ctx_flags = 0x30;
    if (locally_initiated != nullptr) *locally_initiated = context->IsInitiator != 0 ? 1 : 0;
    if (open != nullptr) *open = 0;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}
