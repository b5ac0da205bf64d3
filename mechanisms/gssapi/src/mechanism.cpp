/*
 * Defines the two mechanisms the adapter exports and the helpers that carry a mechanism's OID
 * between the library's descriptor and the framework's OID types. Each Mechanism holds its OID
 * bytes, its name style and the variables naming its watched credential files. MechOid returns the
 * framework's own table OID when it has one and a static descriptor of the same bytes otherwise,
 * while WantsMech and IsMechOrNone compare bytes, so any descriptor of the right OID matches.
 */
#include "mechanism.hpp"

#include <cstring>

#include "status.hpp"

namespace qxgssapi {

const Mechanism kKerberos = {
    "QXKRB5", "Kerberos", {9, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02")},
    NameStyle::kPrincipal, "KRB5CCNAME", "KRB5_KTNAME"};

// NTLM names one variable for both usages, so its initiator and acceptor slots watch the same
// file.
const Mechanism kNtlm = {
    "QXNTLM", "NTLM", {10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")},
    NameStyle::kDomainBackslash, "NTLM_USER_FILE", "NTLM_USER_FILE"};

namespace {

gssp_OID_desc FrameworkDesc(const Mechanism& mech) {
    return {static_cast<uint32_t>(mech.oid.length), mech.oid.elements};
}

bool Same(const Mechanism& mech, const gssp_OID_desc& oid) {
    return oid.length == mech.oid.length && oid.elements &&
           std::memcmp(oid.elements, mech.oid.elements, oid.length) == 0;
}

}  // namespace

gssp_OID MechOid(const Mechanism& mech) {
    const gssp_OID_desc probe = FrameworkDesc(mech);
    uint32_t index = GSSP_NO_MECH_INDEX;
    gssp_OID table_oid = nullptr;
    // The table's OID is returned only when the OID has an index below MechCount and that entry's
    // name maps back to a non-null OID; any failure falls through.
    if (!GSSP_ERROR(gssp_oid_to_mechindex(nullptr, &probe, &index)) && index < MechCount &&
        !GSSP_ERROR(gssp_mechstr_to_oid(nullptr, pMechInfo[index].name, &table_oid)) && table_oid)
        return table_oid;
    // Each mechanism's own descriptor, alive for the process.
    static gssp_OID_desc kerberos = FrameworkDesc(kKerberos);
    static gssp_OID_desc ntlm = FrameworkDesc(kNtlm);
    return &mech == &kNtlm ? &ntlm : &kerberos;
}

bool IsMechOrNone(const Mechanism& mech, const gssp_OID_desc* oid) { return !oid || Same(mech, *oid); }

bool WantsMech(const Mechanism& mech, const gssp_OID_set_desc* desired) {
    // No set or an empty one asks for this mechanism, but a nonzero count with null elements asks
    // for none.
    if (!desired || desired->count == 0) return true;
    if (!desired->elements) return false;
    for (size_t i = 0; i < desired->count; ++i) {
        if (Same(mech, desired->elements[i])) return true;
    }
    return false;
}

gssp_status MechOidSet(gssp_status* minor, const Mechanism& mech, gssp_OID_set* set) {
    *set = nullptr;
    gssp_OID_set made = nullptr;
    gssp_status major = gssp_create_empty_oid_set(minor, &made);
    if (!GSSP_ERROR(major)) major = gssp_add_oid_set_member(minor, MechOid(mech), &made);
    if (GSSP_ERROR(major)) {
        gssp_status ignored = 0;
        // A partly made set is released, so on failure *set stays null.
        if (made) gssp_release_oid_set(&ignored, &made);
        return major;
    }
    *set = made;
    return Report(minor, GSS_S_COMPLETE, 0);
}

// The set points at mech.oid, so it stays valid only while mech does.
gss_OID_set_desc LibrarySet(const Mechanism& mech) { return {1, const_cast<gss_OID>(&mech.oid)}; }

}  // namespace qxgssapi
