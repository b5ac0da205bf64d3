// The kept target names (target_names.hpp).
#include "target_names.hpp"

#include <mutex>
#include <vector>

#include "names.hpp"
#include "status.hpp"

namespace qxgssapi {
namespace {

using Clock = std::chrono::steady_clock;

// Entries match on the mechanism's address and the exact service text; made is when the name was
// canonicalized.
struct Entry {
    const Mechanism* mech;
    std::string service;
    Clock::time_point made;
    std::shared_ptr<const KeptTarget> target;
};

struct Kept {
    std::mutex lock;
    std::vector<Entry> entries;  // the oldest first
};

Kept& TheKept() {
    // A function-local static is initialized once, thread-safely, on first use.
    static Kept kept;
    return kept;
}

std::shared_ptr<const KeptTarget> Lookup(const Mechanism& mech, const std::string& service, Clock::time_point now) {
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> guard(kept.lock);
    // Keep replaces a match rather than adding one, so at most one entry per mechanism and service
    // exists and the first match ends the search.
    for (auto it = kept.entries.begin(); it != kept.entries.end(); ++it) {
        if (it->mech != &mech || it->service != service) continue;
        // Example: with the 60-second lifetime, an entry made at t=0 is returned at 59s and erased
        // at 60s, which sends the caller back to canonicalize.
        if (now - it->made < kTargetLifetime) return it->target;
        // erase invalidates it, so the loop must stop at once.
        kept.entries.erase(it);
        break;
    }
    return nullptr;
}

void Keep(const Mechanism& mech, const std::string& service, Clock::time_point made,
          std::shared_ptr<const KeptTarget> target) {
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (Entry& e : kept.entries) {
        if (e.mech == &mech && e.service == service) {
            // The replaced entry keeps its position, so a refreshed name is not moved to the
            // newest end.
            e = Entry{&mech, service, made, std::move(target)};
            return;
        }
    }
    // Example: with 16 kept, a 17th service evicts the front entry, the earliest added, whether or
    // not it is still in use.
    if (kept.entries.size() >= kKeptTargets) kept.entries.erase(kept.entries.begin());
    kept.entries.push_back(Entry{&mech, service, made, std::move(target)});
}

}  // namespace

std::shared_ptr<const KeptTarget> TargetName(gssp_status* minor, gssp_status* major, const Mechanism& mech,
                                             const std::string& service) {
    const Clock::time_point now = Clock::now();
    if (auto target = Lookup(mech, service, now)) {
        *major = Report(minor, GSS_S_COMPLETE, 0);
        return target;
    }
    GssName imported;
    *major = ImportService(minor, service, &imported);
    if (GSSP_ERROR(*major)) return nullptr;
    auto target = std::make_shared<KeptTarget>();
    OM_uint32 m = 0;
    // This runs outside the lock, so two threads that miss together may both canonicalize; the
    // later Keep replaces the earlier entry.
    const OM_uint32 lib = gss_canonicalize_name(&m, imported.get(), const_cast<gss_OID>(&mech.oid), target->name.out());
    if (GSS_ERROR(lib)) {
        // The library may still take the name as it is when the context is
        // made; that call gives the answer.
        target->name = std::move(imported);
        *major = Report(minor, GSS_S_COMPLETE, 0);
        // Returned without Keep, so each later call for this service imports and tries
        // canonicalizing again.
        return target;
    }
    // now was taken before the import, so the lifetime counts from the start of this call.
    Keep(mech, service, now, target);
    *major = Report(minor, GSS_S_COMPLETE, 0);
    return target;
}

}  // namespace qxgssapi
