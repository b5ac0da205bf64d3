/* The negotiating mechanism's process-wide state: its own OID and index in
 * the framework's mechanism table, the OID and name-type sets it hands out,
 * and the list of mechanisms it may negotiate. Built once by
 * QXNEGO_configure, read-only afterwards. */
#ifndef QXNEGO_PROCESS_STATE_H
#define QXNEGO_PROCESS_STATE_H

#include <stdint.h>

#include "neg_mech.h"
#include "qxgss_services.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QxnegoProcessState {
    gssp_OID own_oid;                    /* the framework's descriptor for "QXNEGO" */
    int32_t own_mech_index;              /* in the framework's table; -1 until configured */
    gssp_OID_set actual_mechs;           /* {own_oid} */
    gssp_OID_set utf8_name_types;        /* {MECHDATA_UTF8} */
    gssp_OID_set accepted_name_types;    /* {MECHDATA, _UTF8, _UTF16, _UTF32} */
    gssp_OID_set advertised_name_types;  /* the accepted set and HOSTBASED_SERVICE */
    NegMechList mech_list;               /* ordered by preference */
} QxnegoProcessState;

extern QxnegoProcessState qxnego_process_state;

/* Gives back everything the state holds; the state is as before
 * configuration, and a new configuration may run. The running plug-in never
 * calls it (the state lives as long as the process, and contexts on other
 * threads read it); tests do, once nothing uses the state. Goes on after a
 * failure and reports the last one. */
gssp_status QXNEGO_INT_ReleaseProcessState(gssp_status* minor);

/* The one configuration of the process. Begin returns 1 when this call may
 * build the state (nothing in place and no other configuration running),
 * else 0. End(1) leaves the state in place for good; End(0), after a failed
 * configuration, gives back what it built and lets a later call try again. */
int QXNEGO_INT_BeginConfiguration(void);
void QXNEGO_INT_EndConfiguration(int succeeded);

#ifdef __cplusplus
}
#endif

#endif
