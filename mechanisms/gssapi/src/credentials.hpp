// Credentials as the adapter hands them to the framework, and the default
// credentials it keeps between contexts.
//
// A handle the framework holds is a Credential: the mechanism and a shared,
// immutable HeldCredential that owns the library's credential. A credential
// acquired with a name (or delegated) belongs to its one handle. The
// default credential of each mechanism and usage is kept in one place and
// shared by every handle that asked for it, with the name the library gave
// it, so that acquiring it and asking its name cost next to nothing.
//
// A kept default credential is checked on every use: the file the library
// took it from (the credential cache for a Kerberos initiator, the keytab
// for its acceptor, the NTLM users file) must be the same file, unchanged
// (device, inode, size, modification and change times), and the credential
// must not have reached the end of the lifetime the library gave it. When
// either check fails it is acquired again, so a new kinit as another user,
// a destroyed cache or an expired ticket is seen at once. A source the
// adapter cannot watch (the variable unset, or a cache type other than a
// plain file) is never kept: each use acquires afresh.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "gssapi.hpp"
#include "mechanism.hpp"

namespace qxgssapi {

struct HeldCredential {
    HeldCredential() = default;
    HeldCredential(const HeldCredential&) = delete;
    HeldCredential& operator=(const HeldCredential&) = delete;
    ~HeldCredential();

    gss_cred_id_t cred = GSS_C_NO_CREDENTIAL;
    // The name the library gave the credential, already in the form the
    // adapter hands out (names.hpp), when it was asked for on acquiring.
    std::optional<std::string> name;
    // When the library's lifetime ends; none for an indefinite one.
    std::optional<std::chrono::steady_clock::time_point> expiry;
};

struct Credential {
    const Mechanism* mech = nullptr;
    std::shared_ptr<const HeldCredential> held;
};

// The library's handle of a framework handle (null for none).
inline gss_cred_id_t LibraryCred(gssp_cred_id_t cred) {
    return cred ? static_cast<const Credential*>(cred)->held->cred : GSS_C_NO_CREDENTIAL;
}
inline const Credential* AsCredential(gssp_cred_id_t cred) { return static_cast<const Credential*>(cred); }

// The default credential of a mechanism for `usage` (GSS_C_INITIATE or
// GSS_C_ACCEPT): the kept one when it is still good, else a new one. Null
// with the library's status when acquiring fails (an expired credential
// gives GSS_S_CREDENTIALS_EXPIRED).
std::shared_ptr<const HeldCredential> DefaultCredential(const Mechanism& mech, gss_cred_usage_t usage,
                                                        OM_uint32* major, OM_uint32* minor);

// Seconds left of a held credential's lifetime, GSS_C_INDEFINITE for none.
OM_uint32 SecondsLeft(const HeldCredential& held);

}  // namespace qxgssapi
