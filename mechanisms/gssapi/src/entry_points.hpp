// The adapter's implementation of each entry point, for the mechanism it is
// given; src/exports.cpp exports them under each mechanism's prefix.
// Contexts handed to the framework are the library's own handles,
// credentials the adapter's (credentials.hpp).
#pragma once

#include "mechanism.hpp"
#include "qxgss_services.h"

namespace qxgssapi {

// The mechanism comes first, then the framework's acquire_cred arguments in the framework's order;
// the exported QXKRB5_ and QXNTLM_ wrappers pass them through unchanged, and any exception that
// escapes becomes GSSP_S_FAILURE with kMinorNoMemory in *minor.
gssp_status AcquireCred(const Mechanism& mech, gssp_status* minor, gssp_name_t desired_name, uint32_t time_req, gssp_OID_set desired_mechs,
                        int cred_usage, gssp_cred_id_t* output_cred, gssp_OID_set* actual_mechs, uint32_t* time_rec);
// The handle is taken by pointer, as the framework's release_cred takes it; it is an adapter
// Credential, whose HeldCredential gives the library's credential back only when its last shared
// owner goes, so a kept default credential outlives the release of one handle.
gssp_status ReleaseCred(const Mechanism& mech, gssp_status* minor, gssp_cred_id_t* cred);
gssp_status InquireCred(const Mechanism& mech, gssp_status* minor, gssp_cred_id_t cred, gssp_name_t* name, uint32_t* lifetime,
                        int* cred_usage, gssp_OID_set* mechanisms);
// context carries the library's own context handle from one round of the exchange to the next;
// claimant_cred is an adapter handle, which LibraryCred turns, with null, into the library's
// credential or GSS_C_NO_CREDENTIAL.
gssp_status InitSecContext(const Mechanism& mech, gssp_status* minor, gssp_cred_id_t claimant_cred, gssp_ctx_id_t* context,
                           gssp_name_t target_name, gssp_OID mech_type, uint32_t req_flags, uint32_t time_req,
                           gssp_channel_bindings_t bindings, gssp_buffer_t input_token, gssp_OID* actual_mech_type,
                           gssp_buffer_t output_token, uint32_t* ret_flags, uint32_t* time_rec);
// A delegated_cred handed out is an adapter handle of this mechanism, so the framework gives it
// back through the same mechanism's ReleaseCred.
gssp_status AcceptSecContext(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t* context, gssp_cred_id_t acceptor_cred,
                             gssp_buffer_t input_token, gssp_channel_bindings_t bindings, gssp_name_t* src_name,
                             gssp_OID* mech_type, gssp_buffer_t output_token, uint32_t* ret_flags,
                             uint32_t* time_rec, gssp_cred_id_t* delegated_cred);
gssp_status DeleteSecContext(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t* context, gssp_buffer_t output_token);
gssp_status InquireContext(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, gssp_name_t* src_name, gssp_name_t* targ_name,
                           uint32_t* lifetime_rec, gssp_OID* mech_type, uint32_t* ctx_flags, int* locally_initiated,
                           int* open);
// The per-message calls take the context by value, as the library's own handle, not by pointer.
gssp_status WrapSizeLimit(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, int conf_req, uint32_t qop_req,
                          uint32_t req_output_size, uint32_t* max_input_size);
gssp_status Wrap(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, int conf_req, uint32_t qop_req, gssp_buffer_t input,
                 int* conf_state, gssp_buffer_t output);
gssp_status Unwrap(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, gssp_buffer_t input, gssp_buffer_t output,
                   int* conf_state, uint32_t* qop_state);
gssp_status GetMic(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, uint32_t qop_req, gssp_buffer_t message,
                   gssp_buffer_t token);
gssp_status VerifyMic(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, gssp_buffer_t message, gssp_buffer_t token,
                      uint32_t* qop_state);
gssp_status ReleaseName(const Mechanism& mech, gssp_status* minor, gssp_name_t* name);
// message_context carries the position between repeated calls for one status value, as in the
// framework's display_status.
gssp_status DisplayStatus(const Mechanism& mech, gssp_status* minor, uint32_t status_value, int status_type, gssp_OID mech_type,
                          uint32_t* message_context, gssp_buffer_t status_string);
gssp_status InquirePropertiesForUser(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, gssp_buffer_t properties);
// The export's two void* arguments are dropped before this call; only messages reaches it.
gssp_status Configure(const Mechanism& mech, gssp_status* minor, gssp_buffer_t messages);

}  // namespace qxgssapi
