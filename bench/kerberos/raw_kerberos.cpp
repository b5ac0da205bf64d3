/*
 * Runs GSS-API establishments straight through the system library, for the baselines.
 * AcquireRawCredentials takes the default initiator and acceptor credentials for the mechanism
 * that Oid picks. RawEstablish passes tokens between a client and a server context in this one
 * process until both sides finish. ReleaseRawCredentials frees what Acquire took. The target name
 * is imported once and shared by every call.
 */
#include "raw_kerberos.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

// Both handles start as no credential, so ReleaseRawCredentials can free a credential pair that is
// only half filled.
struct RawCredentials {
    gss_cred_id_t initiator = GSS_C_NO_CREDENTIAL;
    gss_cred_id_t acceptor = GSS_C_NO_CREDENTIAL;
};

namespace {

gss_OID_desc kKerberos = {9, (void*)"\x2a\x86\x48\x86\xf7\x12\x01\x02\x02"};
gss_OID_desc kNtlm = {10, (void*)"\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a"};
gss_OID_desc kLibraryNegotiation = {6, (void*)"\x2b\x06\x01\x05\x05\x02"};

// Any value other than kKerberos and kNtlm maps to the library's negotiation OID.
gss_OID Oid(RawMechanism which) {
    switch (which) {
        case RawMechanism::kKerberos: return &kKerberos;
        case RawMechanism::kNtlm: return &kNtlm;
        default: return &kLibraryNegotiation;
    }
}

gss_name_t Target() {
    // A function-local static, so the name is imported on the first call only and then reused by
    // every establishment in the process.
    static gss_name_t target = [] {
        OM_uint32 minor = 0;
        gss_buffer_desc text = {14, (void*)"host@localhost"};
        gss_name_t name = GSS_C_NO_NAME;
        gss_import_name(&minor, &text, GSS_C_NT_HOSTBASED_SERVICE, &name);
        return name;
    }();
    return target;
}

}  // namespace

RawCredentials* AcquireRawCredentials(RawMechanism which) {
    auto* held = new RawCredentials;
    // A set of one OID, so each credential covers only the chosen mechanism.
    gss_OID_set_desc set = {1, Oid(which)};
    OM_uint32 minor = 0;
    const OM_uint32 init = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &set, GSS_C_INITIATE,
                                            &held->initiator, nullptr, nullptr);
    const OM_uint32 accept = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &set, GSS_C_ACCEPT,
                                              &held->acceptor, nullptr, nullptr);
    // Either failure releases both handles, including one that was acquired, and gives null.
    if (GSS_ERROR(init) || GSS_ERROR(accept)) {
        ReleaseRawCredentials(held);
        return nullptr;
    }
    return held;
}

// Null is accepted, and each handle is released only when one was acquired.
void ReleaseRawCredentials(RawCredentials* held) {
    if (!held) return;
    OM_uint32 minor = 0;
    if (held->initiator != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &held->initiator);
    if (held->acceptor != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &held->acceptor);
    delete held;
}

RawResult RawEstablish(RawMechanism which, const RawCredentials* held) {
    RawResult result;
    const gss_cred_id_t initiator = held ? held->initiator : GSS_C_NO_CREDENTIAL;
    const gss_cred_id_t acceptor = held ? held->acceptor : GSS_C_NO_CREDENTIAL;
    // Both statuses start as continue-needed, so a loop that breaks before the acceptor runs
    // leaves result.ok false.
    OM_uint32 minor = 0, init_major = GSS_S_CONTINUE_NEEDED, accept_major = GSS_S_CONTINUE_NEEDED;
    gss_ctx_id_t client = GSS_C_NO_CONTEXT, server = GSS_C_NO_CONTEXT;
    gss_buffer_desc to_server = GSS_C_EMPTY_BUFFER, to_client = GSS_C_EMPTY_BUFFER;
    bool ok = true, first = true;
    // At most 8 legs. In each leg the initiator consumes to_client (empty on the first leg) and
    // produces to_server, and the acceptor answers it. Suppose the acceptor completes on the first
    // token but still sends a reply. Then the initiator completes on the second leg with no
    // output, the empty to_server breaks the loop, and round_trips is 1.
    for (int leg = 0; leg < 8 && ok; ++leg) {
        init_major = gss_init_sec_context(&minor, initiator, &client, Target(), Oid(which),
                                          GSS_C_MUTUAL_FLAG | GSS_C_INTEG_FLAG | GSS_C_CONF_FLAG, 0,
                                          GSS_C_NO_CHANNEL_BINDINGS, &to_client, nullptr, &to_server, nullptr,
                                          nullptr);
        gss_release_buffer(&minor, &to_client);
        if (GSS_ERROR(init_major)) ok = false;
        // Taken on the first leg only, whether or not the initiator failed.
        if (first) result.first_token_size = to_server.length;
        first = false;
        if (!ok || to_server.length == 0) break;
        ++result.round_trips;
        accept_major = gss_accept_sec_context(&minor, &server, acceptor, &to_server, GSS_C_NO_CHANNEL_BINDINGS,
                                              nullptr, nullptr, &to_client, nullptr, nullptr, nullptr);
        gss_release_buffer(&minor, &to_server);
        if (GSS_ERROR(accept_major)) ok = false;
        // Stops when the initiator is done and the acceptor has nothing to send back.
        if (init_major == GSS_S_COMPLETE && to_client.length == 0) break;
    }
    // Frees a token left behind by a break in the middle of a leg.
    gss_release_buffer(&minor, &to_server);
    gss_release_buffer(&minor, &to_client);
    result.ok = ok && init_major == GSS_S_COMPLETE && accept_major == GSS_S_COMPLETE;
    gss_delete_sec_context(&minor, &client, GSS_C_NO_BUFFER);
    gss_delete_sec_context(&minor, &server, GSS_C_NO_BUFFER);
    return result;
}
