// The mechanisms the adapter offers: each is one mechanism of the system's
// GSS-API library, exported to the framework under a prefix of its own.
#pragma once

#include "gssapi.hpp"

#include "qxgss_services.h"

namespace qxgssapi {

// How the library displays a user of the mechanism, and how the adapter
// hands that name on (see names.hpp).
enum class NameStyle {
    kPrincipal,      // "user@REALM", handed on as it is
    kDomainBackslash // "DOMAIN\user", handed on as "user@DOMAIN"
};

struct Mechanism {
    const char* prefix;    // the export prefix, e.g. "QXKRB5"
    const char* display;   // the mechanism's name in the adapter's own texts
    gss_OID_desc oid;      // the library's OID of the mechanism
    NameStyle names;
    // The environment variable naming the file the library takes the
    // default initiator credential from (null: none to watch), and the one
    // naming the acceptor's keys.
    const char* initiator_source;
    const char* acceptor_source;
};

extern const Mechanism kKerberos;  // 1.2.840.113554.1.2.2
extern const Mechanism kNtlm;      // 1.3.6.1.4.1.311.2.2.10

// The mechanism's OID as the framework holds it in its table (a
// process-lifetime descriptor of the same bytes when it is not configured).
gssp_OID MechOid(const Mechanism& mech);
// Whether a framework OID is the mechanism's (a null OID counts as it).
bool IsMechOrNone(const Mechanism& mech, const gssp_OID_desc* oid);
// Whether a framework set asks for the mechanism; no set or an empty one
// asks for the default, which this is.
bool WantsMech(const Mechanism& mech, const gssp_OID_set_desc* desired);
// A new framework set holding only the mechanism's OID.
gssp_status MechOidSet(gssp_status* minor, const Mechanism& mech, gssp_OID_set* set);
// The library's one-member set of the mechanism (points into `mech`).
gss_OID_set_desc LibrarySet(const Mechanism& mech);

}  // namespace qxgssapi
