// Context establishment, deletion and inquiry.
#include "gssapi.hpp"

#include <cstring>

#include "credentials.hpp"
#include "entry_points.hpp"
#include "names.hpp"
#include "records.hpp"
#include "status.hpp"
#include "target_names.hpp"

namespace qxgssapi {
namespace {

// Every context authenticates the acceptor to the initiator and protects
// its messages, whatever else the caller asks for.
constexpr OM_uint32 kRequiredFlags = GSS_C_MUTUAL_FLAG | GSS_C_INTEG_FLAG | GSS_C_CONF_FLAG;

// The checks both sides make before the library sees anything. Channel
// bindings are an opaque framework record the adapter cannot map; a caller
// that asks for them is refused rather than silently left unbound.
gssp_status CheckLeg(gssp_status* minor, gssp_ctx_id_t* context, gssp_channel_bindings_t bindings,
                     const gssp_buffer_desc* input, gssp_buffer_t output) {
    // The output is cleared before any check, so every refusal leaves it empty. The checks run in
    // a fixed order: missing handles, then bindings, then a malformed input buffer. The first one
    // that fails decides the status.
    SetEmpty(output);
    if (!context || !output) return Report(minor, GSS_S_FAILURE | GSS_S_CALL_INACCESSIBLE_WRITE, kMinorInvalidArgument);
    if (bindings) return Report(minor, GSS_S_BAD_BINDINGS, kMinorInvalidArgument);
    if (!ValidBuffer(input)) return Report(minor, GSS_S_DEFECTIVE_TOKEN, kMinorInvalidArgument);
    return Report(minor, GSS_S_COMPLETE, 0);
}

// A delegated credential of the library as a handle of the adapter's own.
gssp_cred_id_t Adopt(const Mechanism& mech, GssCred& delegated) {
    // With no delegated credential there is no handle to return. release() moves ownership out of
    // the guard into the shared HeldCredential, so the guard does not free it when Adopt returns.
    if (delegated.get() == GSS_C_NO_CREDENTIAL) return nullptr;
    auto held = std::make_shared<HeldCredential>();
    held->cred = delegated.release();
    return new Credential{&mech, std::move(held)};
}

}  // namespace

gssp_status InitSecContext(const Mechanism& mech, gssp_status* minor, gssp_cred_id_t claimant_cred, gssp_ctx_id_t* context,
                           gssp_name_t target_name, gssp_OID mech_type, uint32_t req_flags, uint32_t time_req,
                           gssp_channel_bindings_t bindings, gssp_buffer_t input_token, gssp_OID* actual_mech_type,
                           gssp_buffer_t output_token, uint32_t* ret_flags, uint32_t* time_rec) {
    // This is cleared first so it is null on every failure path; it is set only after the token
    // has been copied.
    if (actual_mech_type) *actual_mech_type = nullptr;
    gssp_status major = CheckLeg(minor, context, bindings, input_token, output_token);
    if (GSSP_ERROR(major)) return major;
    // The requested mechanism must be this one or none.
    if (!IsMechOrNone(mech, mech_type)) return Report(minor, GSS_S_BAD_MECH, kMinorInvalidArgument);

    // A service is aimed at in the mechanism's own form, kept across
    // contexts; any other name is imported for this call.
    ImportedName target;
    std::shared_ptr<const KeptTarget> service;
    // Host-based services and a null target take the kept-target path, with kDefaultTarget when no
    // name was given. TargetName reports through major and returns null on failure.
    if (!target_name || IsHostBasedService(*target_name)) {
        std::string text = kDefaultTarget;
        if (target_name) {
            major = ServiceText(minor, *target_name, &text);
            if (GSSP_ERROR(major)) return major;
        }
        service = TargetName(minor, &major, mech, text);
        if (!service) return major;
    } else {
        major = ImportName(minor, mech, *target_name, &target);
        if (GSSP_ERROR(major)) return major;
        // A name that carries a password cannot be a target.
        if (target.has_password) return Report(minor, GSS_S_BAD_NAME, kMinorNameNotConvertible);
    }
    // service or target keeps this name alive until the function returns.
    const gss_name_t aimed_at = service ? service->name.get() : target.name.get();

    gss_ctx_id_t handle = static_cast<gss_ctx_id_t>(*context);
    gss_buffer_desc input = View(input_token);
    GssBuffer output;
    OM_uint32 m = 0;
    // The required flags are always added to what the caller asked for. No channel bindings are
    // passed, because CheckLeg refused any. The library's actual-mechanism output is not asked
    // for; MechOid answers instead.
    const OM_uint32 leg = gss_init_sec_context(
        &m, LibraryCred(claimant_cred), &handle, aimed_at, const_cast<gss_OID>(&mech.oid),
        req_flags | kRequiredFlags, time_req, GSS_C_NO_CHANNEL_BINDINGS, &input, nullptr, output.get(), ret_flags,
        time_rec);
    *context = handle;
    // The handle is written back before the error check, so the caller holds whatever context the
    // library left even when the leg fails.
    if (GSS_ERROR(leg)) return Report(minor, leg, m);
    // CopyOut moves the library's token into the caller's buffer; the GssBuffer guard gives the
    // library's copy back when it goes out of scope.
    major = CopyOut(minor, *output, output_token);
    if (GSSP_ERROR(major)) return major;
    if (actual_mech_type) *actual_mech_type = MechOid(mech);
    // The leg's own status is returned, so a continue-needed status reaches the caller as it came.
    return Report(minor, leg, m);
}

// A null acceptor credential accepts with the mechanism's default acceptor
// credential (the keytab's keys for Kerberos, the users file for NTLM),
// kept across contexts; when there is none the library is asked with no
// credential and gives its own answer.
gssp_status AcceptSecContext(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t* context, gssp_cred_id_t acceptor_cred,
                             gssp_buffer_t input_token, gssp_channel_bindings_t bindings, gssp_name_t* src_name,
                             gssp_OID* mech_type, gssp_buffer_t output_token, uint32_t* ret_flags,
                             uint32_t* time_rec, gssp_cred_id_t* delegated_cred) {
    if (src_name) *src_name = nullptr;
    if (mech_type) *mech_type = nullptr;
    if (delegated_cred) *delegated_cred = nullptr;
    gssp_status major = CheckLeg(minor, context, bindings, input_token, output_token);
    if (GSSP_ERROR(major)) return major;
    // Unlike the initiator, the acceptor refuses an empty input token.
    if (!input_token || input_token->length == 0) return Report(minor, GSS_S_DEFECTIVE_TOKEN, kMinorInvalidArgument);

    std::shared_ptr<const HeldCredential> default_cred;
    if (!acceptor_cred) {
        OM_uint32 ignored_major = 0, ignored_minor = 0;
        default_cred = DefaultCredential(mech, GSS_C_ACCEPT, &ignored_major, &ignored_minor);
    }
    // default_cred holds the kept credential alive for the rest of the call.
    const gss_cred_id_t cred = default_cred ? default_cred->cred : LibraryCred(acceptor_cred);
    gss_ctx_id_t handle = static_cast<gss_ctx_id_t>(*context);
    gss_buffer_desc input = View(input_token);
    GssBuffer output;
    GssName source;
    GssCred delegated;
    OM_uint32 m = 0;
    // A source name and a delegated credential are asked of the library only when the caller wants
    // them.
    const OM_uint32 leg = gss_accept_sec_context(&m, &handle, cred, &input,
                                                 GSS_C_NO_CHANNEL_BINDINGS, src_name ? source.out() : nullptr,
                                                 nullptr, output.get(), ret_flags, time_rec,
                                                 delegated_cred ? delegated.out() : nullptr);
    *context = handle;
    if (GSS_ERROR(leg)) return Report(minor, leg, m);
    // The exported name is held back until the token has been copied; if the copy fails it is
    // released. The caller's outputs are set only once every step has succeeded.
    gssp_name_t exported = nullptr;
    if (src_name) {
        major = ExportName(minor, mech, source.get(), &exported);
        if (GSSP_ERROR(major)) return major;
    }
    major = CopyOut(minor, *output, output_token);
    if (GSSP_ERROR(major)) {
        gssp_release_name(nullptr, &exported);
        return major;
    }
    if (src_name) *src_name = exported;
    // Adopt yields null when the library delegated nothing.
    if (delegated_cred) *delegated_cred = Adopt(mech, delegated);
    if (mech_type) *mech_type = MechOid(mech);
    return Report(minor, leg, m);
}

// The caller's handle is nulled before the library is called, so it never refers to a context that
// has gone, and a null handle is reported as no context.
gssp_status DeleteSecContext(const Mechanism& /*mech*/, gssp_status* minor, gssp_ctx_id_t* context, gssp_buffer_t output_token) {
    SetEmpty(output_token);
    if (!context) return Report(minor, GSS_S_NO_CONTEXT | GSS_S_CALL_INACCESSIBLE_READ, kMinorInvalidArgument);
    gss_ctx_id_t handle = static_cast<gss_ctx_id_t>(*context);
    *context = nullptr;
    if (handle == GSS_C_NO_CONTEXT) return Report(minor, GSS_S_NO_CONTEXT, kMinorInvalidArgument);
    GssBuffer output;
    OM_uint32 m = 0;
    // An output token is asked of the library only when the caller gave a buffer for it.
    const OM_uint32 major = gss_delete_sec_context(&m, &handle, output_token ? output.get() : GSS_C_NO_BUFFER);
    if (GSS_ERROR(major)) return Report(minor, major, m);
    if (output_token) {
        const gssp_status copied = CopyOut(minor, *output, output_token);
        if (GSSP_ERROR(copied)) return copied;
    }
    return Report(minor, major, m);
}

// Each name is exported into the caller's form. If the target fails to export, the already
// exported source is released, and nothing is handed out until both succeed.
gssp_status InquireContext(const Mechanism& mech, gssp_status* minor, gssp_ctx_id_t context, gssp_name_t* src_name, gssp_name_t* targ_name,
                           uint32_t* lifetime_rec, gssp_OID* mech_type, uint32_t* ctx_flags, int* locally_initiated,
                           int* open) {
    if (src_name) *src_name = nullptr;
    if (targ_name) *targ_name = nullptr;
    if (mech_type) *mech_type = nullptr;
    if (!context) return Report(minor, GSS_S_NO_CONTEXT | GSS_S_CALL_INACCESSIBLE_READ, kMinorInvalidArgument);
    GssName source, target;
    OM_uint32 m = 0;
    const OM_uint32 major =
        gss_inquire_context(&m, static_cast<gss_ctx_id_t>(context), src_name ? source.out() : nullptr,
                            targ_name ? target.out() : nullptr, lifetime_rec, nullptr, ctx_flags, locally_initiated,
                            open);
    if (GSS_ERROR(major)) return Report(minor, major, m);
    gssp_name_t source_out = nullptr, target_out = nullptr;
    if (src_name) {
        const gssp_status named = ExportName(minor, mech, source.get(), &source_out);
        if (GSSP_ERROR(named)) return named;
    }
    if (targ_name) {
        const gssp_status named = ExportName(minor, mech, target.get(), &target_out);
        if (GSSP_ERROR(named)) {
            gssp_release_name(nullptr, &source_out);
            return named;
        }
    }
    if (src_name) *src_name = source_out;
    if (targ_name) *targ_name = target_out;
    if (mech_type) *mech_type = MechOid(mech);
    return Report(minor, major, m);
}

}  // namespace qxgssapi
