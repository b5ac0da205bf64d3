/* The framework's entry of a mechanism by its index in the table
 * (pMechInfo, MechCount): the one bounds-checked look-up of the plug-in. */
#ifndef QXNEGO_MECH_TABLE_H
#define QXNEGO_MECH_TABLE_H

#include <stdint.h>

#include "qxgss_services.h"

/* Null when the index is not in the table (or there is no table). */
static inline const gssp_mech_info* qxnego_mech_info(int32_t index) {
    if (index < 0 || pMechInfo == NULL || (uint32_t)index >= MechCount) return NULL;
    return &pMechInfo[index];
}

#endif
