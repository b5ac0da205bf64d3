// The exports: the full mechanism table under each mechanism's prefix
// (QXKRB5_..., QXNTLM_...), thin wrappers around the implementation that
// name their mechanism. No exception leaves an entry point; the only one the
// implementation can meet is out of memory.
#include <new>

#include "entry_points.hpp"
#include "status.hpp"

// Gives each export C linkage, so its symbol is the plain prefixed name with no C++ mangling, and
// default visibility, so it stays exported even when the rest of the module is built with hidden
// symbols; every export returns gssp_status.
#define QX_ENTRY extern "C" __attribute__((visibility("default"))) gssp_status

namespace {

// Runs one entry point's body and turns any exception into a status, since an exception must not
// cross the extern "C" boundary into the framework. Call is a lambda that takes nothing and
// returns gssp_status. The handler catches every type, so whatever is thrown ends as
// GSSP_S_FAILURE with kMinorNoMemory, the one failure the file comment names as possible.
template <typename Call>
gssp_status Guard(gssp_status* minor, Call call) {
    try {
        // On the normal path the implementation's status, and whatever it wrote to *minor, pass
        // through untouched.
        return call();
    } catch (...) {
        // Outputs the implementation wrote before throwing are left as they are; only the returned
        // status and *minor are set here, through Report.
        return qxgssapi::Report(minor, GSSP_S_FAILURE, qxgssapi::kMinorNoMemory);
    }
}

}  // namespace

// Defines the whole table for one mechanism: for prefix P each function is named P_ followed by
// the framework's entry point name, so QXKRB5 gives QXKRB5_wrap, QXKRB5_unwrap and so on. Each
// body hands MECH and every argument, in the same order, to the qxgssapi function of that call,
// inside Guard. The lambdas capture by reference and run before the export returns, so they refer
// to the export's own arguments. configure's two void* parameters are unnamed and never passed on.
// The short parameter names live only inside the macro.
#define QX_EXPORT_MECHANISM(P, MECH)                                                                               \
    QX_ENTRY P##_acquire_cred(gssp_status* m, gssp_name_t n, uint32_t t, gssp_OID_set s, int u, gssp_cred_id_t* c, \
                              gssp_OID_set* a, uint32_t* r) {                                                      \
        return Guard(m, [&] { return qxgssapi::AcquireCred(MECH, m, n, t, s, u, c, a, r); });                      \
    }                                                                                                              \
    QX_ENTRY P##_release_cred(gssp_status* m, gssp_cred_id_t* c) {                                                 \
        return Guard(m, [&] { return qxgssapi::ReleaseCred(MECH, m, c); });                                        \
    }                                                                                                              \
    QX_ENTRY P##_inquire_cred(gssp_status* m, gssp_cred_id_t c, gssp_name_t* n, uint32_t* l, int* u,               \
                              gssp_OID_set* s) {                                                                   \
        return Guard(m, [&] { return qxgssapi::InquireCred(MECH, m, c, n, l, u, s); });                            \
    }                                                                                                              \
    QX_ENTRY P##_init_sec_context(gssp_status* m, gssp_cred_id_t cr, gssp_ctx_id_t* cx, gssp_name_t tn,            \
                                  gssp_OID mt, uint32_t rf, uint32_t tr, gssp_channel_bindings_t cb,               \
                                  gssp_buffer_t in, gssp_OID* am, gssp_buffer_t out, uint32_t* f, uint32_t* t) {   \
        return Guard(m,                                                                                            \
                     [&] { return qxgssapi::InitSecContext(MECH, m, cr, cx, tn, mt, rf, tr, cb, in, am, out, f, t); }); \
    }                                                                                                              \
    QX_ENTRY P##_accept_sec_context(gssp_status* m, gssp_ctx_id_t* cx, gssp_cred_id_t cr, gssp_buffer_t in,        \
                                    gssp_channel_bindings_t cb, gssp_name_t* sn, gssp_OID* mt, gssp_buffer_t out,  \
                                    uint32_t* f, uint32_t* t, gssp_cred_id_t* d) {                                 \
        return Guard(m, [&] { return qxgssapi::AcceptSecContext(MECH, m, cx, cr, in, cb, sn, mt, out, f, t, d); }); \
    }                                                                                                              \
    QX_ENTRY P##_delete_sec_context(gssp_status* m, gssp_ctx_id_t* c, gssp_buffer_t o) {                           \
        return Guard(m, [&] { return qxgssapi::DeleteSecContext(MECH, m, c, o); });                               \
    }                                                                                                              \
    QX_ENTRY P##_inquire_context(gssp_status* m, gssp_ctx_id_t c, gssp_name_t* sn, gssp_name_t* tn, uint32_t* l,   \
                                 gssp_OID* mt, uint32_t* f, int* li, int* o) {                                     \
        return Guard(m, [&] { return qxgssapi::InquireContext(MECH, m, c, sn, tn, l, mt, f, li, o); });            \
    }                                                                                                              \
    QX_ENTRY P##_wrap_size_limit(gssp_status* m, gssp_ctx_id_t c, int cf, uint32_t q, uint32_t s, uint32_t* x) {   \
        return Guard(m, [&] { return qxgssapi::WrapSizeLimit(MECH, m, c, cf, q, s, x); });                         \
    }                                                                                                              \
    QX_ENTRY P##_wrap(gssp_status* m, gssp_ctx_id_t c, int cf, uint32_t q, gssp_buffer_t in, int* cs,              \
                      gssp_buffer_t out) {                                                                         \
        return Guard(m, [&] { return qxgssapi::Wrap(MECH, m, c, cf, q, in, cs, out); });                           \
    }                                                                                                              \
    QX_ENTRY P##_unwrap(gssp_status* m, gssp_ctx_id_t c, gssp_buffer_t in, gssp_buffer_t out, int* cs,             \
                        uint32_t* q) {                                                                             \
        return Guard(m, [&] { return qxgssapi::Unwrap(MECH, m, c, in, out, cs, q); });                             \
    }                                                                                                              \
    QX_ENTRY P##_get_mic(gssp_status* m, gssp_ctx_id_t c, uint32_t q, gssp_buffer_t msg, gssp_buffer_t tok) {      \
        return Guard(m, [&] { return qxgssapi::GetMic(MECH, m, c, q, msg, tok); });                                \
    }                                                                                                              \
    QX_ENTRY P##_verify_mic(gssp_status* m, gssp_ctx_id_t c, gssp_buffer_t msg, gssp_buffer_t tok, uint32_t* q) {  \
        return Guard(m, [&] { return qxgssapi::VerifyMic(MECH, m, c, msg, tok, q); });                             \
    }                                                                                                              \
    QX_ENTRY P##_release_name(gssp_status* m, gssp_name_t* n) {                                                    \
        return Guard(m, [&] { return qxgssapi::ReleaseName(MECH, m, n); });                                        \
    }                                                                                                              \
    QX_ENTRY P##_display_status(gssp_status* m, uint32_t v, int t, gssp_OID o, uint32_t* x, gssp_buffer_t s) {     \
        return Guard(m, [&] { return qxgssapi::DisplayStatus(MECH, m, v, t, o, x, s); });                          \
    }                                                                                                              \
    QX_ENTRY P##_inquire_properties_for_user(gssp_status* m, gssp_ctx_id_t c, gssp_buffer_t p) {                   \
        return Guard(m, [&] { return qxgssapi::InquirePropertiesForUser(MECH, m, c, p); });                        \
    }                                                                                                              \
    QX_ENTRY P##_configure(gssp_status* m, void*, void*, gssp_buffer_t b) {                                        \
        return Guard(m, [&] { return qxgssapi::Configure(MECH, m, b); });                                          \
    }

// Two expansions give two full tables that share one implementation and differ only in the
// Mechanism object passed; kKerberos or kNtlm then selects everything mechanism-specific further
// in, such as the OID, the name style, the watched variables and the default credential slot of
// SlotOf.
QX_EXPORT_MECHANISM(QXKRB5, qxgssapi::kKerberos)
QX_EXPORT_MECHANISM(QXNTLM, qxgssapi::kNtlm)
