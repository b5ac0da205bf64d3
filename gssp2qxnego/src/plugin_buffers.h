/* The two questions the plug-in asks of a buffer descriptor, answered in
 * one place: does it hold bytes, and how is it made empty. */
#ifndef QXNEGO_PLUGIN_BUFFERS_H
#define QXNEGO_PLUGIN_BUFFERS_H

#include "qxgss_services.h"

/* True when the buffer is there and holds at least one byte. */
static inline bool qxnego_has_bytes(const gssp_buffer_desc* buffer) {
    return buffer != NULL && buffer->length != 0 && buffer->value != NULL;
}

/* Leaves the descriptor empty; what it pointed to is not released. */
static inline void qxnego_clear_buffer(gssp_buffer_t buffer) {
    buffer->length = 0;
    buffer->value = NULL;
}

#endif
