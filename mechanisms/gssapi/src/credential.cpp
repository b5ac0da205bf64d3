// acquire_cred, release_cred and inquire_cred.
#include "gssapi.hpp"

#include <new>

#include "credentials.hpp"
#include "entry_points.hpp"
#include "names.hpp"
#include "records.hpp"
#include "status.hpp"

namespace qxgssapi {
namespace {

// A named credential, owned by its one handle.
std::shared_ptr<const HeldCredential> AcquireNamed(const Mechanism& mech, ImportedName& name, uint32_t time_req,
                                                   gss_cred_usage_t usage, uint32_t* time_rec, OM_uint32* major,
                                                   OM_uint32* minor) {
    // held->cred is filled by the library. On a library error, major and minor carry its status
    // and the shared object is dropped, so the caller gets null.
    auto held = std::make_shared<HeldCredential>();
    gss_OID_set_desc set = LibrarySet(mech);
    if (name.has_password) {
        // The password buffer points into name, which must outlive the library call.
        gss_buffer_desc password = {name.password.size(), &name.password[0]};
        *major = gss_acquire_cred_with_password(minor, name.name.get(), &password, time_req, &set, usage,
                                                &held->cred, nullptr, time_rec);
    } else {
        *major = gss_acquire_cred(minor, name.name.get(), time_req, &set, usage, &held->cred, nullptr, time_rec);
    }
    if (GSS_ERROR(*major)) return nullptr;
    return held;
}

}  // namespace

// No name: the mechanism's default credential, kept across calls
// (credentials.hpp). A name with a password gets a fresh credential for
// that user from the library (for Kerberos, from the KDC, without touching
// the cache).
gssp_status AcquireCred(const Mechanism& mech, gssp_status* minor, gssp_name_t desired_name, uint32_t time_req,
                        gssp_OID_set desired_mechs, int cred_usage, gssp_cred_id_t* output_cred,
                        gssp_OID_set* actual_mechs, uint32_t* time_rec) {
    // The outputs are cleared before any check, so every refusal leaves them empty.
    if (actual_mechs) *actual_mechs = nullptr;
    if (time_rec) *time_rec = 0;
    if (!output_cred) return Report(minor, GSS_S_FAILURE | GSS_S_CALL_INACCESSIBLE_WRITE, kMinorInvalidArgument);
    *output_cred = nullptr;
    if (!WantsMech(mech, desired_mechs)) return Report(minor, GSS_S_BAD_MECH, kMinorInvalidArgument);
    // Only the three usages initiate, accept and both are accepted.
    if (cred_usage != GSS_C_INITIATE && cred_usage != GSS_C_ACCEPT && cred_usage != GSS_C_BOTH)
        return Report(minor, GSS_S_FAILURE, kMinorInvalidArgument);

    OM_uint32 major = 0, m = 0;
    std::shared_ptr<const HeldCredential> held;
    // There are three paths. A name is imported and acquired fresh. No name with usage both
    // acquires with an empty ImportedName, outside the kept default. Any other case takes the kept
    // default, whose remaining seconds fill time_rec.
    if (desired_name) {
        ImportedName name;
        const gssp_status imported = ImportName(minor, mech, *desired_name, &name);
        if (GSSP_ERROR(imported)) return imported;
        held = AcquireNamed(mech, name, time_req, cred_usage, time_rec, &major, &m);
    } else if (cred_usage == GSS_C_BOTH) {
        ImportedName none;
        held = AcquireNamed(mech, none, time_req, cred_usage, time_rec, &major, &m);
    } else {
        held = DefaultCredential(mech, cred_usage, &major, &m);
        if (held && time_rec) *time_rec = SecondsLeft(*held);
    }
    // When no credential was obtained, the status is the library's or the default lookup's.
    if (!held) return Report(minor, major, m);
    // The handle is owned by unique_ptr until every output has been made, so a failing MechOidSet
    // frees it.
    std::unique_ptr<Credential> handle(new Credential{&mech, std::move(held)});
    if (actual_mechs) {
        const gssp_status set_major = MechOidSet(minor, mech, actual_mechs);
        if (GSSP_ERROR(set_major)) return set_major;
    }
    *output_cred = handle.release();
    return Report(minor, GSS_S_COMPLETE, 0);
}

gssp_status ReleaseCred(const Mechanism& /*mech*/, gssp_status* minor, gssp_cred_id_t* cred) {
    if (!cred) return Report(minor, GSS_S_NO_CRED | GSS_S_CALL_INACCESSIBLE_READ, kMinorInvalidArgument);
    // Deleting the handle drops only its share of the HeldCredential; the credential itself goes
    // when no other shared_ptr holds it. The caller's pointer is nulled even when it was already
    // null.
    std::unique_ptr<const Credential> handle(AsCredential(*cred));
    *cred = nullptr;
    if (!handle) return Report(minor, GSS_S_NO_CRED, kMinorInvalidArgument);
    return Report(minor, GSS_S_COMPLETE, 0);
}

// A null credential inquires the mechanism's default one. A kept default
// credential answers from what was learnt when it was acquired.
gssp_status InquireCred(const Mechanism& mech, gssp_status* minor, gssp_cred_id_t cred, gssp_name_t* name,
                        uint32_t* lifetime, int* cred_usage, gssp_OID_set* mechanisms) {
    if (name) *name = nullptr;
    if (mechanisms) *mechanisms = nullptr;
    std::shared_ptr<const HeldCredential> held;
    OM_uint32 major = 0, m = 0;
    if (cred) {
        held = AsCredential(cred)->held;
    } else {
        held = DefaultCredential(mech, GSS_C_INITIATE, &major, &m);
        if (!held) return Report(minor, major, m);
    }

    gssp_name_t exported = nullptr;
    // A credential that kept a name answers name, lifetime and usage from what it holds, always
    // reporting initiate usage. Otherwise the library is asked.
    if (held->name && (name || lifetime || cred_usage)) {
        if (name) {
            const gssp_status named = ExportText(minor, *held->name, &exported);
            if (GSSP_ERROR(named)) return named;
        }
        if (lifetime) *lifetime = SecondsLeft(*held);
        if (cred_usage) *cred_usage = GSS_C_INITIATE;
    } else {
        GssName principal;
        // usage is local, so the library always gets somewhere to write the usage even when the
        // caller passed none.
        gss_cred_usage_t usage = 0;
        major = gss_inquire_cred(&m, held->cred, name ? principal.out() : nullptr, lifetime, &usage, nullptr);
        if (GSS_ERROR(major)) return Report(minor, major, m);
        if (cred_usage) *cred_usage = usage;
        if (name) {
            const gssp_status named = ExportName(minor, mech, principal.get(), &exported);
            if (GSSP_ERROR(named)) return named;
        }
    }
    if (mechanisms) {
        const gssp_status set_major = MechOidSet(minor, mech, mechanisms);
        // A name already exported is released if the mechanism set cannot be made, and the
        // caller's outputs are only set after both have succeeded.
        if (GSSP_ERROR(set_major)) {
            gssp_release_name(nullptr, &exported);
            return set_major;
        }
    }
    if (name) *name = exported;
    return Report(minor, GSS_S_COMPLETE, 0);
}

}  // namespace qxgssapi
