// The services initiators aim at, kept in each mechanism's own form.
//
// A host-based service name handed to the library as it was imported is
// turned into the mechanism's form on every call of gss_init_sec_context,
// and that form released again at its end: for Kerberos each costs the
// library a context of its own, four per establishment. The adapter keeps
// the mechanism's form of the services it has aimed at (the default target
// included), at most kKeptTargets of them, each for at most kTargetLifetime,
// so that a change of the library's configuration or of the host names it
// resolves is seen within that time. A kept name is immutable and shared:
// many contexts on many threads may aim at it at once.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "gss_holders.hpp"
#include "mechanism.hpp"
#include "qxgss_services.h"

namespace qxgssapi {

constexpr size_t kKeptTargets = 16;
constexpr std::chrono::seconds kTargetLifetime{60};

struct KeptTarget {
    GssName name;  // the mechanism's form
};

// The mechanism's form of the host-based service `service` ("service@host"),
// kept or made now. Null with the library's status when the library refuses
// the name; a name the mechanism cannot take in its own form is handed back
// as imported and not kept.
std::shared_ptr<const KeptTarget> TargetName(gssp_status* minor, gssp_status* major, const Mechanism& mech,
                                             const std::string& service);

}  // namespace qxgssapi
