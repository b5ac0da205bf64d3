/*
 * Checks framework buffers, views them as library descriptors without copying, and copies library
 * output into malloc'd framework buffers. Callers pass a buffer through ValidBuffer before View.
 */
#include "records.hpp"


#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "status.hpp"

namespace qxgssapi {
bool ValidBuffer(const gssp_buffer_desc* buffer) {
    if (!buffer) return true;
    // The framework length can be wider than size_t, and View's cast would otherwise truncate it.
    if (buffer->length > SIZE_MAX) return false;
    return buffer->length == 0 || buffer->value != nullptr;
}

gss_buffer_desc View(const gssp_buffer_desc* buffer) {
    if (!buffer || buffer->length == 0) return GSS_C_EMPTY_BUFFER;
    return {static_cast<size_t>(buffer->length), buffer->value};
}

void SetEmpty(gssp_buffer_t buffer) {
    if (!buffer) return;
    buffer->length = 0;
    buffer->value = nullptr;
}

gssp_status CopyOut(gssp_status* minor, const gss_buffer_desc& from, gssp_buffer_t to) {
    SetEmpty(to);
    if (from.length == 0) return Report(minor, GSS_S_COMPLETE, 0);
    void* bytes = std::malloc(from.length);
    if (!bytes) return Report(minor, GSS_S_FAILURE, kMinorNoMemory);
    std::memcpy(bytes, from.value, from.length);
    to->length = from.length;
    to->value = bytes;
    return Report(minor, GSS_S_COMPLETE, 0);
}

}  // namespace qxgssapi
