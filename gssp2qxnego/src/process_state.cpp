/*
 * Holds the single process-wide QxnegoProcessState and an atomic guard with three values that
 * admits one configuration at a time. Begin moves the guard from empty to running by
 * compare-and-swap, so any other caller gets 0 while one runs or after one has succeeded. End
 * either marks the state in place or releases what was built and reopens the guard. ReleaseState
 * frees the mechanism list and the four OID sets, clears each pointer even after a failure, and
 * reports the last error it met.
 */
#include "process_state.h"

#include <atomic>
#include <initializer_list>

#include "mechanism_status.h"
#include "neg_mech_list.h"
#include "status_result.h"

QxnegoProcessState qxnego_process_state = {nullptr, -1, nullptr, nullptr, nullptr, nullptr, {0, nullptr, 0, 0}};

namespace {

// 0 nothing in place, 1 a configuration running, 2 a configuration in place.
std::atomic<int> configuration{0};

gssp_status ReleaseState(gssp_status* minor) {
    QxnegoProcessState& s = qxnego_process_state;
    gssp_status last_major = 0, last_minor = QXNEGO_S_SUCCESS;
    auto note = [&](gssp_status major, gssp_status m) {
        if (GSSP_ERROR(major)) {
            last_major = major;
            last_minor = m;
        }
    };
    gssp_status m = 0;
    note(QXNEGO_INT_ReleaseNegMechList(&m, &s.mech_list), m);
    for (gssp_OID_set* set : {&s.actual_mechs, &s.utf8_name_types, &s.accepted_name_types, &s.advertised_name_types}) {
        if (*set != nullptr) note(gssp_release_oid_set(&m, set), m);
        *set = nullptr;
    }
    s.own_oid = nullptr;
    s.own_mech_index = -1;
    return qxnego_result(minor, last_minor, last_major);
}

}  // namespace

extern "C" gssp_status QXNEGO_INT_ReleaseProcessState(gssp_status* minor) {
    const gssp_status major = ReleaseState(minor);
    // The guard is reset only after the release, so a new Begin cannot start building while the
    // old state is still being freed.
    configuration.store(0);
    return major;
}

extern "C" int QXNEGO_INT_BeginConfiguration(void) {
    int expected = 0;
    return configuration.compare_exchange_strong(expected, 1) ? 1 : 0;
}

extern "C" void QXNEGO_INT_EndConfiguration(int succeeded) {
    if (succeeded) {
        configuration.store(2);
        return;
    }
    gssp_status ignored = 0;
    ReleaseState(&ignored);
    configuration.store(0);
}
