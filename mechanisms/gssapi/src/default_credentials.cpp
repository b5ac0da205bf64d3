// The kept default credentials and their checks (credentials.hpp).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "credentials.hpp"
#include "names.hpp"

namespace qxgssapi {
namespace {

using Clock = std::chrono::steady_clock;

// What identifies the file a default credential came from.
struct Source {
    std::string variable_value;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Source& o) const {
        return variable_value == o.variable_value && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The watched file named by `variable`: a plain path or a FILE: residual.
// Nothing when the variable is unset or names another kind of store; a
// file that does not exist gives a source with no inode, so that its
// coming back is seen.
std::optional<Source> Watch(const char* variable) {
    if (!variable) return std::nullopt;
    const char* value = std::getenv(variable);
    if (!value || !*value) return std::nullopt;
    std::string path = value;
    if (path.rfind("FILE:", 0) == 0) {
        path.erase(0, 5);
    } else if (path.front() != '/') {
        return std::nullopt;  // another cache or keytab type, or a relative path
    }
    Source source;
    source.variable_value = value;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        source.device = st.st_dev;
        source.inode = st.st_ino;
        source.size = st.st_size;
        source.modified = st.st_mtim;
        source.changed = st.st_ctim;
    }
    return source;
}

struct Slot {
    std::mutex lock;
    std::shared_ptr<const HeldCredential> held;
    Source source;
};

// One slot per mechanism and usage.
Slot& SlotOf(const Mechanism& mech, gss_cred_usage_t usage) {
    static Slot slots[2][2];
    return slots[&mech == &kNtlm ? 1 : 0][usage == GSS_C_ACCEPT ? 1 : 0];
}

bool Fresh(const HeldCredential& held) { return !held.expiry || Clock::now() < *held.expiry; }

// A new default credential. An initiator's is asked for its name and
// lifetime at once, which both single sign-on and the checks need.
std::shared_ptr<const HeldCredential> Acquire(const Mechanism& mech, gss_cred_usage_t usage, OM_uint32* major,
                                              OM_uint32* minor) {
    auto held = std::make_shared<HeldCredential>();
    gss_OID_set_desc set = LibrarySet(mech);
    *major = gss_acquire_cred(minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &set, usage, &held->cred, nullptr, nullptr);
    if (GSS_ERROR(*major)) return nullptr;
    if (usage != GSS_C_INITIATE) return held;
    // The lifetime first: the Kerberos library loses the name it makes
    // when asked for the name of an expired credential.
    OM_uint32 lifetime = 0;
    *major = gss_inquire_cred(minor, held->cred, nullptr, &lifetime, nullptr, nullptr);
    if (GSS_ERROR(*major)) return nullptr;
    if (lifetime == 0) {
        *major = GSS_S_CREDENTIALS_EXPIRED;
        *minor = 0;
        return nullptr;
    }
    GssName name;
    *major = gss_inquire_cred(minor, held->cred, name.out(), nullptr, nullptr, nullptr);
    if (GSS_ERROR(*major)) return nullptr;
    if (lifetime != GSS_C_INDEFINITE) held->expiry = Clock::now() + std::chrono::seconds(lifetime);
    std::string text;
    if (DisplayedName(mech, name.get(), &text, major, minor)) held->name = std::move(text);
    *major = GSS_S_COMPLETE;
    *minor = 0;
    return held;
}

}  // namespace

HeldCredential::~HeldCredential() {
    OM_uint32 ignored = 0;
    if (cred != GSS_C_NO_CREDENTIAL) gss_release_cred(&ignored, &cred);
}

OM_uint32 SecondsLeft(const HeldCredential& held) {
    if (!held.expiry) return GSS_C_INDEFINITE;
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(*held.expiry - Clock::now()).count();
    return left > 0 ? static_cast<OM_uint32>(left) : 0;
}

std::shared_ptr<const HeldCredential> DefaultCredential(const Mechanism& mech, gss_cred_usage_t usage,
                                                        OM_uint32* major, OM_uint32* minor) {
    const char* variable = usage == GSS_C_ACCEPT ? mech.acceptor_source : mech.initiator_source;
    const std::optional<Source> source = Watch(variable);
    if (!source) return Acquire(mech, usage, major, minor);

    Slot& slot = SlotOf(mech, usage);
    std::lock_guard<std::mutex> guard(slot.lock);
    if (slot.held && slot.source == *source && Fresh(*slot.held)) {
        *major = GSS_S_COMPLETE;
        *minor = 0;
        return slot.held;
    }
    slot.held.reset();
    // The source is looked at before acquiring, so that a change made while
    // the library reads it shows at the next use. The library may write the
    // file itself while acquiring (a cache with short-lived tickets gets a
    // refresh note): then it is looked at and acquired once more, and the
    // credential is kept only when that second acquisition left the file
    // as it found it.
    std::optional<Source> before = source;
    std::shared_ptr<const HeldCredential> held;
    for (int attempt = 0; attempt < 2; ++attempt) {
        held = Acquire(mech, usage, major, minor);
        if (!held) return nullptr;
        const std::optional<Source> after = Watch(variable);
        if (after && *after == *before) {
            slot.held = held;
            slot.source = *after;
            break;
        }
        before = after;
        if (!before) break;
    }
    return held;
}

}  // namespace qxgssapi
