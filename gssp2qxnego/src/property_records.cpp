// The user-property record builders: qxat_fill_authorizations (the records of
// what the user is authorized for) and qxat_fill_mechinfo (the records that
// name the mechanism).
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "framework_status.h"
#include "gssp2qxnego.h"
#include "mechanism_status.h"
#include "plugin_buffers.h"
#include "plugin_memory.h"
#include "status_result.h"

namespace {

// The largest record length a 16-bit field holds that is a multiple of 4.
const uint32_t kMaxRecordLength = 0xFFFCu;

// Bytes a record needs besides its data: kNoTerminator covers the six bytes the three 16-bit
// header fields take, and kTerminator one more, so a zero byte follows the data in the zeroed
// output.
enum Room { kNoTerminator = 6, kTerminator = 7 };

// One record to write: a type and its data.
struct PendingRecord {
    uint16_t type;
    // Not owned; it must stay valid until the records are written.
    const void* data;
    size_t data_length;
    Room room;
};

// The record length for data of n bytes, or 0 when it cannot be described.
uint32_t RecordLength(size_t n, Room room) {
    // Checked first, so the uint32_t sum below cannot wrap: 0xFFFC plus 7 plus 3 still fits.
    if (n > kMaxRecordLength) {
        return 0;
    }
    // Rounds data plus room up to a multiple of 4: 5 data bytes with kTerminator give (5+7+3)&~3 =
    // 12, and with kNoTerminator (5+6+3)&~3 = 12.
    uint32_t length = ((uint32_t)n + (uint32_t)room + 3u) & ~3u;
    // Near the limit the rounding can pass it: n = 0xFFFC with room 6 gives 0x10004, so the record
    // is refused with 0.
    return length <= kMaxRecordLength ? length : 0;
}

// Stores v low byte first, whatever the host byte order.
void Put16(unsigned char* p, uint16_t v) {
    p[0] = (unsigned char)(v & 0xFFu);
    p[1] = (unsigned char)(v >> 8);
}

// Writes the type, the whole record length and the data length, then the data, and returns the
// start of the next record. The padding is never written, so the buffer must come zeroed.
unsigned char* PutRecord(unsigned char* p, uint16_t type, uint16_t length, const void* data, uint16_t data_length) {
    Put16(p, type);
    Put16(p + 2, length);
    Put16(p + 4, data_length);
    if (data_length > 0) {
        memcpy(p + QXAT_PROPERTY_HEADER_SIZE, data, data_length);
    }
    return p + length;
}

// A flags record: 16 bytes, data_length flag bytes.
unsigned char* PutFlags(unsigned char* p, uint16_t data_length, unsigned char byte0, unsigned char byte1) {
    // Only the first data_length of the two bytes are copied; the rest of the record stays as the
    // zeroed buffer gives it.
    const unsigned char flags[2] = {byte0, byte1};
    return PutRecord(p, QXAT_PROP_FLAGS, QXAT_PROPERTY_FLAGS_SIZE, flags, data_length);
}

// The total size of the records, or 0 when one of them is too long.
uint64_t RecordsSize(const PendingRecord* records, size_t count) {
    // A zero result means failure, because every valid record takes at least 8 bytes (no data with
    // room 6 rounds to 8). The callers here always pass at least one record.
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t length = RecordLength(records[i].data_length, records[i].room);
        if (length == 0) {
            return 0;
        }
        total += length;
    }
    return total;
}

unsigned char* PutRecords(unsigned char* p, const PendingRecord* records, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const PendingRecord& r = records[i];
        // These casts hold only because RecordsSize has already checked every record with the same
        // lengths.
        p = PutRecord(p, r.type, (uint16_t)RecordLength(r.data_length, r.room), r.data, (uint16_t)r.data_length);
    }
    return p;
}

bool EqualIgnoreCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // The unsigned char cast keeps tolower defined for bytes above 127.
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) {
            return false;
        }
    }
    // Equal only when both strings end together, so a prefix does not match.
    return *a == *b;
}

size_t CountList(char** list) {
    size_t n = 0;
    // A NULL list counts as empty.
    while (list != NULL && list[n] != NULL) {
        ++n;
    }
    return n;
}

// Whether the list holds text (letter case ignored).
bool InList(char** list, size_t count, const char* text) {
    for (size_t i = 0; i < count; ++i) {
        if (EqualIgnoreCase(list[i], text)) {
            return true;
        }
    }
    return false;
}

// Removes the "extuser" entries: the last entry moves into the freed place
// and the scan goes on with the following position. Gives the new count.
size_t RemoveExtuser(char** list, size_t count, bool* removed) {
    for (size_t i = 0; i < count; ++i) {
        if (EqualIgnoreCase(list[i], "extuser")) {
            free(list[i]);
            list[i] = list[count - 1];
            list[count - 1] = NULL;
            --count;
            *removed = true;
        }
    }
    return count;
}

// Chooses from a list: the requested entry when the list holds it, the only
// entry when none is requested, or fallback for an empty list. False when
// no choice is allowed.
bool Choose(const char* requested, char** list, size_t count, const char* fallback, const char** chosen) {
    // A requested entry is handed back even when it is absent, but the false result makes the
    // caller fail.
    if (requested != NULL) {
        *chosen = requested;
        return InList(list, count, requested);
    }
    // Several entries and no request leave the choice open, which is refused.
    if (count > 1) {
        return false;
    }
    *chosen = count == 1 ? list[0] : fallback;
    return true;
}

}  // namespace

extern "C" gssp_status qxat_fill_authorizations(gssp_status* minor, gssp_buffer_t output, const char* primary_name,
                                                const char* optional_name, AuthorizationInfo* info,
                                                const char* requested_user, const char* requested_profile,
                                                int32_t with_extra_text) {
    // Cleared first, so every failure leaves output empty.
    if (output != NULL) {
        qxnego_clear_buffer(output);
    }
    if (info == NULL || info->second_name == NULL || info->default_user == NULL || output == NULL ||
        primary_name == NULL) {
        return qxnego_result(minor, QXNEGO_FW_E_INVALID_ARGUMENT, GSSP_S_FAILURE);
    }
    // With QXAT_KIND_NO_LISTS the lists are ignored. No profile is chosen, the user falls back to
    // default_user and no name entries are written.
    const bool lists = info->kind != QXAT_KIND_NO_LISTS;
    char** names = lists ? info->name_list : NULL;
    char** profiles = lists ? info->profile_list : NULL;
    char** users = lists ? info->user_list : NULL;
    const size_t name_count = CountList(names);
    const size_t profile_count = CountList(profiles);
    size_t user_count = CountList(users);
    bool extuser_removed = false;
    // extuser entries are dropped from the caller's user list itself, before any choice is made.
    user_count = RemoveExtuser(users, user_count, &extuser_removed);

    const char* profile = NULL;
    // A failed choice reports minor 0 with GSSP_S_FAILURE.
    if (!Choose(requested_profile, profiles, profile_count, NULL, &profile)) {
        return qxnego_result(minor, 0, GSSP_S_FAILURE);
    }
    const char* user = NULL;
    bool default_user = false;
    // Example: with the list {extuser, bob} and a request for extuser, extuser is removed, so the
    // default user is taken and flagged even though bob remains.
    if (requested_user != NULL && extuser_removed && EqualIgnoreCase(requested_user, "extuser")) {
        user = info->default_user;
        default_user = true;
    } else {
        if (!Choose(requested_user, users, user_count, info->default_user, &user)) {
            return qxnego_result(minor, 0, GSSP_S_FAILURE);
        }
        // The flag marks a fallback: no request and no user left in the list. A request that
        // matches an entry is never flagged.
        default_user = requested_user == NULL && user_count == 0;
    }

    // Records before the flags record, the profile and name entries, then the rest.
    const size_t primary_length = strlen(primary_name);
    // Both entries are always built, but head_count drops the optional name record when
    // optional_name is NULL, so its NULL data is never read.
    const PendingRecord head[] = {
        {QXAT_PROP_USER, user, strlen(user), kTerminator},
        {QXAT_PROP_OPTIONAL_NAME, optional_name, optional_name != NULL ? strlen(optional_name) : 0, kTerminator},
    };
    const size_t head_count = optional_name != NULL ? 2 : 1;
    const PendingRecord profile_record = {QXAT_PROP_PROFILE, profile, profile != NULL ? strlen(profile) : 0,
                                          kTerminator};
    // The extra text record is written only when the caller asks for it and info has some;
    // tail_count then drops the fourth entry.
    const bool extra = with_extra_text != 0 && info->extra_text != NULL;
    // The primary name appears twice, once without a terminator byte and once with one.
    const PendingRecord tail[] = {
        {QXAT_PROP_PRIMARY_NAME, primary_name, primary_length, kNoTerminator},
        {QXAT_PROP_PRIMARY_NAME_TERM, primary_name, primary_length, kTerminator},
        {QXAT_PROP_SECOND_NAME, info->second_name, strlen(info->second_name), kNoTerminator},
        {QXAT_PROP_EXTRA_TEXT, info->extra_text, extra ? strlen(info->extra_text) : 0, kNoTerminator},
    };
    const size_t tail_count = extra ? 4 : 3;

    // This size pass mirrors the write pass below record for record. The two must stay in step, or
    // the writes run past the allocation.
    uint64_t total = QXAT_PROPERTY_FLAGS_SIZE;
    uint64_t part = RecordsSize(head, head_count);
    // too_long gathers every refusal, so a zero part cannot hide inside the sum.
    bool too_long = part == 0;
    total += part;
    if (profile != NULL) {
        part = RecordsSize(&profile_record, 1);
        too_long = too_long || part == 0;
        total += part;
    }
    for (size_t i = 0; i < name_count; ++i) {
        const PendingRecord r = {QXAT_PROP_NAME_ENTRY, names[i], strlen(names[i]), kTerminator};
        part = RecordsSize(&r, 1);
        too_long = too_long || part == 0;
        total += part;
    }
    part = RecordsSize(tail, tail_count);
    too_long = too_long || part == 0;
    total += part;
    // total can exceed SIZE_MAX only where size_t is narrower than 64 bits.
    if (too_long || total > SIZE_MAX) {
        return qxnego_result(minor, QXNEGO_FW_E_INVALID_ARGUMENT, GSSP_S_FAILURE);
    }

    // calloc zeroes the padding and terminator bytes that PutRecord leaves unwritten.
    unsigned char* bytes = (unsigned char*)qxnego_calloc(1, (size_t)total);
    if (bytes == NULL) {
        return qxnego_result(minor, QXNEGO_E_MALLOC, GSSP_S_FAILURE);
    }
    unsigned char* p = PutRecords(bytes, head, head_count);
    // The flags record carries one data byte: 1 when the default user was taken, else 0.
    p = PutFlags(p, 1, default_user ? 1 : 0, 0);
    if (profile != NULL) {
        p = PutRecords(p, &profile_record, 1);
    }
    for (size_t i = 0; i < name_count; ++i) {
        const PendingRecord r = {QXAT_PROP_NAME_ENTRY, names[i], strlen(names[i]), kTerminator};
        p = PutRecords(p, &r, 1);
    }
    // This ends exactly at bytes + total, because both passes take their lengths from
    // RecordLength.
    PutRecords(p, tail, tail_count);
    output->length = total;
    output->value = bytes;
    return qxnego_result(minor, QXGSS_MINOR_SUCCESS, GSSP_S_COMPLETE);
}

extern "C" gssp_status qxat_fill_mechinfo(gssp_status* minor, gssp_buffer_t existing, gssp_buffer_t output,
                                          const unsigned char* mech_flag, gssp_OID mech_oid) {
    if (output != NULL) {
        qxnego_clear_buffer(output);
    }
    if (output == NULL || mech_flag == NULL || mech_oid == NULL) {
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_FAILURE);
    }
    gssp_status framework_minor = 0;
    const char* name = NULL;
    const char* dotted = NULL;
    uint32_t der_length = 0;
    unsigned char* der = NULL;
    // The OID is turned into the framework's mechanism name, that name into dotted text, and the
    // text into DER. Each framework failure passes its own minor status on.
    if (gssp_oid_to_mechstr(&framework_minor, mech_oid, &name) != GSSP_S_COMPLETE) {
        return qxnego_result(minor, framework_minor, GSSP_S_FAILURE);
    }
    if (name == NULL) {
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_FAILURE);
    }
    if (gssp_mechstr_to_oidstr(&framework_minor, name, &dotted) != GSSP_S_COMPLETE) {
        return qxnego_result(minor, framework_minor, GSSP_S_FAILURE);
    }
    if (dotted == NULL) {
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_FAILURE);
    }
    // From here on der is freed on every exit, including the failure of this call.
    if (gssp_oidstr_to_oidder(&framework_minor, 0, 0, dotted, &der_length, &der) != GSSP_S_COMPLETE) {
        free(der);
        return qxnego_result(minor, framework_minor, GSSP_S_FAILURE);
    }
    // An empty DER without bytes is accepted; a length without bytes is not.
    if (der == NULL && der_length > 0) {
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_FAILURE);
    }

    // The flags records of the existing buffer that can take the flag byte.
    unsigned char* existing_bytes = existing != NULL ? (unsigned char*)existing->value : NULL;
    const uint64_t existing_size = existing != NULL ? existing->length : 0;
    bool has_flags = false;
    uint64_t offset = 0;
    PropertyRecordView view;
    // This first pass only looks, so existing is left untouched when the size check or the
    // allocation fails.
    while (qxat_next_property_record(existing_bytes, existing_size, &offset, &view)) {
        // A flags record fits only with room for two data bytes, because the flag goes into the
        // second one.
        if (view.header.type == QXAT_PROP_FLAGS && view.header.length >= QXAT_PROPERTY_HEADER_SIZE + 2) {
            has_flags = true;
        }
    }

    const PendingRecord records[] = {
        {QXAT_PROP_MECH_NAME, name, strlen(name), kTerminator},
        {QXAT_PROP_MECH_OID_TEXT, dotted, strlen(dotted), kTerminator},
        {QXAT_PROP_MECH_OID_DER, der, der_length, kTerminator},
    };
    // All three records get a terminator byte, the DER record included.
    const uint64_t size = RecordsSize(records, 3);
    if (size == 0) {
        free(der);
        return qxnego_result(minor, QXNEGO_FW_E_INVALID_ARGUMENT, GSSP_S_FAILURE);
    }
    // The output carries its own flags record only when existing has none that fits.
    const uint64_t total = size + (has_flags ? 0 : QXAT_PROPERTY_FLAGS_SIZE);
    unsigned char* bytes = (unsigned char*)qxnego_calloc(1, (size_t)total);
    if (bytes == NULL) {
        free(der);
        return qxnego_result(minor, QXNEGO_E_MALLOC, GSSP_S_FAILURE);
    }

    offset = 0;
    // This second pass edits existing in place. Every fitting flags record gets data length 2 and
    // the mechanism flag as its second byte, and its first byte stays as it was.
    while (qxat_next_property_record(existing_bytes, existing_size, &offset, &view)) {
        if (view.header.type == QXAT_PROP_FLAGS && view.header.length >= QXAT_PROPERTY_HEADER_SIZE + 2) {
            unsigned char* record = existing_bytes + view.offset;
            Put16(record + 4, 2);
            record[QXAT_PROPERTY_HEADER_SIZE + 1] = *mech_flag;
        }
    }
    unsigned char* p = bytes;
    if (!has_flags) {
        // The new flags record has 0 as its first byte and the mechanism flag as its second.
        p = PutFlags(p, 2, 0, *mech_flag);
    }
    PutRecords(p, records, 3);
    free(der);
    output->length = total;
    output->value = bytes;
    return qxnego_result(minor, QXGSS_MINOR_SUCCESS, GSSP_S_COMPLETE);
}
