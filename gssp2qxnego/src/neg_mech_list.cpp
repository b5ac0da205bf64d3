/*
 * Keeps the list of negotiable mechanisms over a negotiation's life. InitNegMechList resolves
 * QXNEGO's configured items into entries and orders them by preference and rank, and
 * GetNegMechList copies the enabled ones into a context. ProcessNegMech matches each decoded peer
 * report by OID, either moving its state, token and authentication ID into the local entry or
 * appending a rejected peer-only entry. SelectMechanism collapses the list to one Selected entry.
 * An entry whose oid points to its own own_oid must be re-pointed whenever the entry moves, as
 * Grow and AddPeerOnlyMech do.
 */
#include "neg_mech_list.h"

#include <string.h>

#include "mech_table.h"
#include "mechanism_status.h"
#include "plugin_buffers.h"
#include "plugin_memory.h"
#include "process_state.h"
#include "status_result.h"

namespace {

// Every entry point calls this before allocating, so each failure path leaves no array and zero
// counts.
void SetEmpty(NegMechList* list) {
    list->count = 0;
    list->entries = nullptr;
    list->capacity = 0;
    list->peer_only = 0;
}

/* Makes room for at least one more entry by doubling the array; entries that
 * own their OID descriptor point to it again at its new place. On failure
 * the list is unchanged. */
bool Grow(NegMechList* list) {
    // Adds max(count, 4) slots: count 0 gives 4, count 3 gives 7, count 6 gives 12.
    const uint32_t capacity = list->count + (list->count > 4 ? list->count : 4);
    NegMechEntry* grown = (NegMechEntry*)qxnego_calloc(capacity, sizeof(NegMechEntry));
    if (grown == nullptr) return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        grown[i] = list->entries[i];
        // A peer-only entry's oid points into its own slot, so without this it would still point
        // into the old array freed below.
        if (list->entries[i].oid == &list->entries[i].own_oid) grown[i].oid = &grown[i].own_oid;
    }
    // The entries were copied by value, so their buffers and handles now belong to the new slots;
    // only the old array itself is freed.
    qxnego_free(list->entries);
    list->entries = grown;
    list->capacity = capacity;
    return true;
}

// Checked at call time against the framework table, so a mechanism disabled after the list was
// built is dropped from later copies.
bool EntryEnabled(const NegMechEntry& e) {
    const gssp_mech_info* info = qxnego_mech_info(e.mech_index);
    return info != nullptr && info->enabled != 0;
}

/* One exchange-sort pass: entries at i and j swap when swap(at j, at i). */
template <typename Condition>
void ExchangePass(NegMechList* list, Condition swap) {
    // After the inner loop, slot i holds the entry that no later entry beats under the condition.
    // Each pass compares one key, so the three passes in OrderByPreference build a two-level
    // order.
    for (uint32_t i = 0; i + 1 < list->count; ++i) {
        for (uint32_t j = i + 1; j < list->count; ++j) {
            if (swap(list->entries[j], list->entries[i])) {
                const NegMechEntry t = list->entries[i];
                list->entries[i] = list->entries[j];
                list->entries[j] = t;
            }
        }
    }
}

void OrderByPreference(NegMechList* list) {
    // Example: (preferred, rank) A(0,1), B(1,5), C(1,2). The first pass gives B, C, A, and the
    // second swaps B and C, giving C, B, A. The third pass sorts only the non-preferred group,
    // which already sits after the preferred one.
    ExchangePass(list, [](const NegMechEntry& j, const NegMechEntry& i) { return j.preferred > i.preferred; });
    ExchangePass(list, [](const NegMechEntry& j, const NegMechEntry& i) {
        return j.preferred != 0 && i.preferred != 0 && j.rank < i.rank;
    });
    ExchangePass(list, [](const NegMechEntry& j, const NegMechEntry& i) {
        return j.preferred == 0 && i.preferred == 0 && j.rank < i.rank;
    });
}

/* Fills entry from the configuration item when it names a mechanism that
 * may be negotiated; false otherwise. */
bool ResolveItem(const gssp_negotiable_mech& item, gssp_OID proxy, NegMechEntry* entry) {
    gssp_status m = 0;
    gssp_OID oid = nullptr;
    uint32_t index = GSSP_NO_MECH_INDEX;
    // The same usable flag that InitNegMechList counts to size its array, so this never fills more
    // entries than that count.
    if (item.usable == 0 || item.oid_text == nullptr) return false;
    if (GSSP_ERROR(gssp_mechoidstr_to_oid(&m, item.oid_text, &oid)) || oid == nullptr) return false;
    if (GSSP_ERROR(gssp_oid_to_mechindex(&m, oid, &index)) || index == GSSP_NO_MECH_INDEX) return false;
    // Excludes the item only when it compares equal to "PROXY". When "PROXY" could not be
    // resolved, proxy is null and nothing is excluded.
    if (proxy != nullptr) {
        int differs = 0;
        if (GSSP_ERROR(gssp_compare_oids(&m, oid, proxy, &differs)) || differs == 0) return false;
    }
    const gssp_mech_info* info = qxnego_mech_info((int32_t)index);
    if (info == nullptr || info->enabled == 0) return false;
    // QXNEGO's own mechanism is never offered as one of its sub-mechanisms.
    if ((int32_t)index == qxnego_process_state.own_mech_index) return false;
    uint32_t preferred = 0;
    int32_t rank = 0;
    uint32_t sso = 0;
    // A property that cannot be read drops the item instead of taking a default.
    if (GSSP_ERROR(gssp_inquire_one_mech_property_boolean(&m, oid, QXGSS_PROPERTY_NEGOTIATION_PREFERRED, &preferred)))
        return false;
    if (GSSP_ERROR(gssp_inquire_one_mech_property_int(&m, oid, QXGSS_PROPERTY_RANK, &rank))) return false;
    if (GSSP_ERROR(gssp_inquire_one_mech_property_boolean(&m, oid, QXGSS_PROPERTY_SSO_SUPPORTED, &sso))) return false;
    // Written only after every check has passed, so a dropped item leaves the slot free for the
    // next candidate. oid stays the framework's descriptor, which the entry does not own.
    memset(entry, 0, sizeof *entry);
    // Marks the initial Available state as not yet sent to the peer.
    entry->report_flag = 1;
    entry->oid = oid;
    entry->MechState = QXNEGO_MECH_STATE_AVAILABLE;
    entry->MechReason = QXNEGO_MECH_REASON_AVAILABLE;
    entry->mech_index = (int32_t)index;
    entry->preferred = preferred;
    entry->rank = rank;
    entry->sso_supported = sso;
    return true;
}

/* Remembers a failure of a release step; the walk goes on. */
void Keep(gssp_status major, gssp_status m, gssp_status* last_major, gssp_status* last_minor) {
    // Only a failing major overwrites the pair, so after a walk it holds the last failure, or the
    // caller's initial values when none failed.
    if (GSSP_ERROR(major)) {
        *last_major = major;
        *last_minor = m;
    }
}

void ReleaseBuffer(gssp_buffer_desc* buffer, gssp_status* last_major, gssp_status* last_minor) {
    // A buffer with neither value nor length was never filled and is skipped without calling the
    // framework.
    if (buffer->value == nullptr && buffer->length == 0) return;
    gssp_status m = 0;
    Keep(gssp_release_buffer(&m, buffer), m, last_major, last_minor);
}

void ReleaseEntry(NegMechEntry* e, gssp_status* last_major, gssp_status* last_minor) {
    gssp_status m = 0;
    ReleaseBuffer(&e->status_text, last_major, last_minor);
    ReleaseBuffer(&e->input_token, last_major, last_minor);
    ReleaseBuffer(&e->output_token, last_major, last_minor);
    ReleaseBuffer(&e->authentication_id, last_major, last_minor);
    // Handles came from this mechanism's entry points and go back through them. Without a table
    // entry for mech_index, no credential or context release is attempted.
    const gssp_mech_info* info = qxnego_mech_info(e->mech_index);
    if (info != nullptr) {
        if (e->credential != nullptr && info->release_cred != nullptr)
            Keep(info->release_cred(&m, &e->credential), m, last_major, last_minor);
        if (e->delegated_cred != nullptr && info->release_cred != nullptr)
            Keep(info->release_cred(&m, &e->delegated_cred), m, last_major, last_minor);
        if (e->context != nullptr && info->delete_sec_context != nullptr)
            Keep(info->delete_sec_context(&m, &e->context, nullptr), m, last_major, last_minor);
    }
    // Falls back to the generic name release when the mechanism has no release_name of its own.
    if (e->src_name != nullptr) {
        if (info != nullptr && info->release_name != nullptr)
            Keep(info->release_name(&m, &e->src_name), m, last_major, last_minor);
        else
            Keep(gssp_release_name(&m, &e->src_name), m, last_major, last_minor);
    }
    // A configured entry's own_oid was zeroed when it was filled, so only peer-only entries reach
    // this with bytes.
    qxnego_free(e->own_oid.elements);
    e->own_oid.elements = nullptr;
    e->own_oid.length = 0;
}

/* Gives back what a decoded report still holds. */
void ReleaseDecoded(NegMechEntry* d, gssp_status* last_major, gssp_status* last_minor) {
    ReleaseBuffer(&d->status_text, last_major, last_minor);
    ReleaseBuffer(&d->input_token, last_major, last_minor);
    ReleaseBuffer(&d->authentication_id, last_major, last_minor);
    // oid is cleared only when it points into the record. After a match it names the list entry's
    // descriptor and is left alone.
    if (d->oid == &d->own_oid) d->oid = nullptr;
    qxnego_free(d->own_oid.elements);
    d->own_oid.elements = nullptr;
    d->own_oid.length = 0;
}

/* The peer reports a mechanism this side has never heard of: the list grows
 * by one entry that owns the report's OID bytes and is rejected. A peer
 * cannot make the list grow past its cap, however many legs it sends. */
gssp_status AddPeerOnlyMech(gssp_status* minor, NegMechEntry* decoded, NegContext* context) {
    NegMechList* list = &context->mech_list;
    uint32_t refused = 0;
    // peer_only only grows until the list is released, so the cap counts every peer-only entry
    // ever added. Once 256 have been added, the next unknown OID is refused and the record is
    // released.
    if (list->peer_only >= QXNEGO_MAX_PEER_ONLY_MECHS)
        refused = QXNEGO_E_PEER_MECH_LIMIT;
    else if (list->count >= list->capacity && !Grow(list))
        refused = QXNEGO_E_CALLOC;
    if (refused != 0) {
        gssp_status lm = 0, lmi = 0;
        ReleaseDecoded(decoded, &lm, &lmi);
        return qxnego_result(minor, refused, GSSP_S_FAILURE);
    }
    NegMechEntry* e = &list->entries[list->count];
    list->count += 1;
    list->peer_only += 1;

    *e = *decoded;
    e->own_oid = decoded->own_oid;
    // Must point into the new slot, because the record's own_oid is wiped just below.
    e->oid = &e->own_oid;
    e->mech_index = -1;
    e->IsCtxEstablished = 0;
    // The record is zeroed so that it owns nothing any more. It is left naming the new entry's OID
    // with index -1.
    memset(decoded, 0, sizeof *decoded);
    decoded->mech_index = -1;
    decoded->oid = e->oid;

    gssp_status last_major = 0, last_minor = QXNEGO_S_SUCCESS;
    gssp_status m = 0;
    // The log sees the peer's buffers before they are released. The entry keeps only its OID
    // bytes.
    gssp_status major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_PEER_MECH_UNKNOWN, e, context);
    Keep(major, m, &last_major, &last_minor);
    ReleaseBuffer(&e->status_text, &last_major, &last_minor);
    ReleaseBuffer(&e->input_token, &last_major, &last_minor);
    ReleaseBuffer(&e->authentication_id, &last_major, &last_minor);
    /* Rejected even when a step above failed, so that it is never selected. */
    e->MechState = QXNEGO_MECH_STATE_REJECTED;
    // The reason says where the mechanism is missing: an initiator reports it as not at the
    // client, an acceptor as not at the server.
    e->MechReason = context->IsInitiator ? QXNEGO_MECH_REASON_NOT_AT_CLIENT : QXNEGO_MECH_REASON_NOT_AT_SERVER;
    // The peer's status values are dropped, and the rejection is marked to be reported back.
    e->major_status = 0;
    e->minor_status = 0;
    e->report_flag = 1;
    // An earlier failure is returned in place of the rejection log record.
    if (GSSP_ERROR(last_major)) return qxnego_result(minor, last_minor, last_major);
    return QXNEGO_INT_NegLogEntry(minor, QXNEGO_LOG_PEER_MECH_REJECTED, e, context);
}

}  // namespace

extern "C" gssp_status QXNEGO_INT_InitNegMechList(gssp_status* minor, NegMechList* list) {
    if (list == nullptr) return qxnego_result(minor, QXNEGO_E_MECH_LIST_INIT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    SetEmpty(list);
    // The configured items come from QXNEGO's own entry in the framework table.
    const gssp_mech_info* own = qxnego_mech_info(qxnego_process_state.own_mech_index);
    if (own == nullptr || own->negotiable_count == 0 || own->negotiable == nullptr)
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    // Sizes the array by usable items. The fill loop below can resolve at most this many.
    uint32_t usable = 0;
    for (uint32_t k = 0; k < own->negotiable_count; ++k) {
        if (own->negotiable[k].usable != 0) ++usable;
    }
    if (usable == 0) return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    NegMechEntry* entries = (NegMechEntry*)qxnego_calloc(usable, sizeof(NegMechEntry));
    if (entries == nullptr) return qxnego_result(minor, QXNEGO_E_CALLOC, GSSP_S_FAILURE);

    gssp_status m = 0;
    gssp_OID proxy = nullptr;
    if (GSSP_ERROR(gssp_mechstr_to_oid(&m, "PROXY", &proxy))) proxy = nullptr;

    uint32_t filled = 0;
    // Stops once every slot is filled, even if items remain.
    for (uint32_t k = 0; k < own->negotiable_count && filled < usable; ++k) {
        if (ResolveItem(own->negotiable[k], proxy, &entries[filled])) ++filled;
    }
    // The list stays as SetEmpty left it.
    if (filled == 0) {
        qxnego_free(entries);
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    }
    list->count = filled;
    list->entries = entries;
    // Capacity is the usable count, not the filled count, so slots left by unresolved items later
    // take peer-only entries without Grow.
    list->capacity = usable;
    OrderByPreference(list);
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_GetNegMechList(gssp_status* minor, const NegMechList* source,
                                                 NegMechList* destination, NegContext* context) {
    if (destination == nullptr)
        return qxnego_result(minor, QXNEGO_E_MECH_LIST_COPY, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    SetEmpty(destination);
    if (source == nullptr)
        return qxnego_result(minor, QXNEGO_E_MECH_LIST_COPY, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);
    if (source->count == 0 || source->entries == nullptr)
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    // Sized for every source entry. Slots skipped for disabled mechanisms stay spare capacity.
    NegMechEntry* entries = (NegMechEntry*)qxnego_calloc(source->count, sizeof(NegMechEntry));
    if (entries == nullptr) return qxnego_result(minor, QXNEGO_E_CALLOC, GSSP_S_FAILURE);
    uint32_t copied = 0;
    for (uint32_t k = 0; k < source->count; ++k) {
        if (!EntryEnabled(source->entries[k])) continue;
        // A value copy: the new entry shares the source entry's oid and whatever buffer and handle
        // pointers it holds.
        entries[copied] = source->entries[k];
        if (context != nullptr) {
            gssp_status m = 0;
            const gssp_status major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_MECH_AVAILABLE, &entries[copied], context);
            // Only the array is freed, since the copies own nothing apart from what the source
            // still holds.
            if (GSSP_ERROR(major)) {
                qxnego_free(entries);
                return qxnego_result(minor, m, major);
            }
        }
        ++copied;
    }
    if (copied == 0) {
        qxnego_free(entries);
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    }
    destination->count = copied;
    destination->entries = entries;
    destination->capacity = source->count;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_ReleaseNegMechList(gssp_status* minor, NegMechList* list) {
    if (list == nullptr) return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    gssp_status last_major = 0, last_minor = QXNEGO_S_SUCCESS;
    // The null check covers a list whose count is set without an array.
    for (uint32_t k = 0; list->entries != nullptr && k < list->count; ++k) {
        ReleaseEntry(&list->entries[k], &last_major, &last_minor);
    }
    qxnego_free(list->entries);
    SetEmpty(list);
    // Reports the last release failure, or success when none failed.
    return qxnego_result(minor, last_minor, last_major);
}

extern "C" gssp_status QXNEGO_INT_SetMechState(gssp_status* minor, uint32_t state, uint32_t reason,
                                               uint32_t major_status, uint32_t minor_status,
                                               const gssp_buffer_desc* status_text, NegMechEntry* entry) {
    if (entry == nullptr)
        return qxnego_result(minor, QXNEGO_E_MEMORY_ACCESS, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    // The Invalid value 0 and anything above Rejected are refused before the entry changes.
    if (state < QXNEGO_MECH_STATE_AVAILABLE || state > QXNEGO_MECH_STATE_REJECTED)
        return qxnego_result(minor, QXNEGO_E_BAD_STATE_CHANGE, GSSP_S_FAILURE);
    if (reason < QXNEGO_MECH_REASON_AVAILABLE || reason > QXNEGO_MECH_REASON_NO_AUTH_ID)
        return qxnego_result(minor, QXNEGO_E_BAD_STATE_REASON, GSSP_S_FAILURE);
    entry->MechState = state;
    entry->MechReason = reason;
    entry->major_status = major_status;
    entry->minor_status = minor_status;
    if (status_text != nullptr) {
        gssp_status m = 0;
        gssp_status major = 0;
        // The old text goes first. If that release fails, state and status have already changed
        // but report_flag is not set.
        if (entry->status_text.value != nullptr || entry->status_text.length != 0) {
            major = gssp_release_buffer(&m, &entry->status_text);
            if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
        }
        major = gssp_duplicate_buffer(&m, status_text, &entry->status_text);
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    }
    entry->report_flag = 1;
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_SelectMechanism(gssp_status* minor, NegContext* context) {
    if (context == nullptr)
        return qxnego_result(minor, QXNEGO_E_MEMORY_ACCESS, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    NegMechList* list = &context->mech_list;
    if (list->count == 0 || list->entries == nullptr)
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);

    // When the peer has completed, the selection already recorded in the context must name an
    // entry whose own context is established. No entry changes state on this path.
    if (context->NegStateFromPeer == QXNEGO_NEG_STATE_COMPLETED) {
        const int32_t s = context->selected_entry_index;
        if (s < 0 || (uint32_t)s >= list->count || list->entries[s].IsCtxEstablished != 1)
            return qxnego_result(minor, QXNEGO_E_INTERNAL, GSSP_S_FAILURE);
        context->NegState = QXNEGO_NEG_STATE_COMPLETED;
        return QXNEGO_INT_NegLogEntry(minor, QXNEGO_LOG_NEG_COMPLETED, &list->entries[s], context);
    }

    uint32_t available = 0, rejected = 0, first = 0;
    // A Selected entry also ends the walk with an error, so after a local selection a later call
    // succeeds only through the peer-Completed path above.
    for (uint32_t k = 0; k < list->count; ++k) {
        const uint32_t state = list->entries[k].MechState;
        if (state == QXNEGO_MECH_STATE_AVAILABLE) {
            // first is the earliest Available entry, which by the list's order is the most
            // preferred one.
            if (available++ == 0) first = k;
        } else if (state == QXNEGO_MECH_STATE_REJECTED) {
            ++rejected;
        } else {
            return qxnego_result(minor, QXNEGO_E_BAD_NEG_STATE, GSSP_S_FAILURE);
        }
    }
    if (rejected == list->count) {
        context->NegState = QXNEGO_NEG_STATE_REJECT;
        return qxnego_result(minor, QXNEGO_E_NO_MECHS_AVAILABLE, GSSP_S_FAILURE);
    }
    // Not ready yet: success with NegState unchanged. Example: if the first Available entry's
    // context is still incomplete, nothing is selected, even when a later entry's context is
    // established.
    if (available == 0 || list->entries[first].IsCtxEstablished != 1 || context->IsPolicyApplied != 1)
        return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);

    context->NegState = QXNEGO_NEG_STATE_COMPLETED;
    context->selected_entry_index = (int32_t)first;
    context->selected_mech_index = list->entries[first].mech_index;
    // Entries already Rejected keep their own reason. Each other Available entry is rejected with
    // reason Rank.
    for (uint32_t k = 0; k < list->count; ++k) {
        NegMechEntry* e = &list->entries[k];
        uint32_t to;
        if (k == first)
            to = QXNEGO_MECH_STATE_SELECTED;
        else if (e->MechState == QXNEGO_MECH_STATE_AVAILABLE)
            to = QXNEGO_MECH_STATE_REJECTED;
        else
            continue;
        gssp_status m = 0;
        // Each change is logged as soon as it is made. The first failure stops the walk, leaving
        // the changes already made in place.
        gssp_status major = QXNEGO_INT_SetMechState(&m, to, QXNEGO_MECH_REASON_RANK, 0, 0, nullptr, e);
        if (!GSSP_ERROR(major)) major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_MECH_SELECTED, e, context);
        if (GSSP_ERROR(major)) return qxnego_result(minor, m, major);
    }
    return qxnego_result(minor, QXNEGO_S_SUCCESS, 0);
}

extern "C" gssp_status QXNEGO_INT_ProcessNegMech(gssp_status* minor, NegMechEntry* decoded, NegContext* context) {
    // Collect failures of releases made while another error is being returned. These failures are
    // discarded.
    gssp_status drop_major = 0, drop_minor = 0;
    if (decoded == nullptr)
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_CALL_INACCESSIBLE_READ | GSSP_S_FAILURE);
    if (context == nullptr) {
        ReleaseDecoded(decoded, &drop_major, &drop_minor);
        return qxnego_result(minor, QXNEGO_E_INVALID_INPUT, GSSP_S_CALL_INACCESSIBLE_WRITE | GSSP_S_FAILURE);
    }
    NegMechList* list = &context->mech_list;
    if (list->count == 0 || list->entries == nullptr) {
        ReleaseDecoded(decoded, &drop_major, &drop_minor);
        return qxnego_result(minor, QXNEGO_E_MECH_LIST_EMPTY, GSSP_S_FAILURE);
    }
    if (decoded->oid == nullptr || decoded->oid->length == 0 || decoded->oid->elements == nullptr) {
        ReleaseDecoded(decoded, &drop_major, &drop_minor);
        return qxnego_result(minor, QXNEGO_E_NEGMECH_DECODE, GSSP_S_FAILURE);
    }

    NegMechEntry* e = nullptr;
    for (uint32_t k = 0; k < list->count && e == nullptr; ++k) {
        gssp_status m = 0;
        int differs = 1;
        // A failed comparison returns that call's minor with plain Failure as the major.
        if (GSSP_ERROR(gssp_compare_oids(&m, list->entries[k].oid, decoded->oid, &differs))) {
            ReleaseDecoded(decoded, &drop_major, &drop_minor);
            return qxnego_result(minor, m, GSSP_S_FAILURE);
        }
        if (differs == 0) e = &list->entries[k];
    }
    // With no match, the record's ownership passes to AddPeerOnlyMech.
    if (e == nullptr) return AddPeerOnlyMech(minor, decoded, context);

    /* The report now names the local entry's mechanism. */
    if (decoded->oid == &decoded->own_oid) decoded->oid = nullptr;
    qxnego_free(decoded->own_oid.elements);
    decoded->own_oid.elements = nullptr;
    decoded->own_oid.length = 0;
    decoded->oid = e->oid;
    decoded->mech_index = e->mech_index;
    decoded->IsCtxEstablished = e->IsCtxEstablished;
    // A report without a reason takes the local entry's reason.
    if (decoded->MechReason == 0) decoded->MechReason = e->MechReason;

    gssp_status m = 0;
    gssp_status major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_PEER_MECH_STATE, decoded, context);
    // Only a local Available entry takes the peer's state. A Selected or Rejected local entry, or
    // an Available report, leaves the entry's state alone.
    if (!GSSP_ERROR(major) && e->MechState == QXNEGO_MECH_STATE_AVAILABLE &&
        decoded->MechState != QXNEGO_MECH_STATE_AVAILABLE) {
        // An invalid peer state or reason fails here through SetMechState's range checks.
        major = QXNEGO_INT_SetMechState(&m, decoded->MechState, decoded->MechReason, decoded->major_status,
                                        decoded->minor_status, &decoded->status_text, e);
        if (!GSSP_ERROR(major)) {
            // The state came from the peer, so it is not sent back.
            e->report_flag = 0;
            major = QXNEGO_INT_NegLogEntry(&m, QXNEGO_LOG_LOCAL_STATE_FROM_PEER, e, context);
        }
    }
    if (GSSP_ERROR(major)) {
        ReleaseDecoded(decoded, &drop_major, &drop_minor);
        return qxnego_result(minor, m, major);
    }

    gssp_status last_major = 0, last_minor = QXNEGO_S_SUCCESS;
    // SetMechState, when it ran, took its own copy of the text, so the record's buffer is released
    // either way.
    ReleaseBuffer(&decoded->status_text, &last_major, &last_minor);
    // The token moves by ownership: the entry's old one is released, and the record's is cleared
    // so that ReleaseDecoded below does not free it.
    if (decoded->input_token.length != 0) {
        ReleaseBuffer(&e->input_token, &last_major, &last_minor);
        e->input_token = decoded->input_token;
        qxnego_clear_buffer(&decoded->input_token);
    }
    if (decoded->authentication_id.length != 0) {
        /* A second report must not lose the first one's bytes. */
        ReleaseBuffer(&e->authentication_id, &last_major, &last_minor);
        e->authentication_id = decoded->authentication_id;
        qxnego_clear_buffer(&decoded->authentication_id);
    }
    // The record's oid names the entry's descriptor at this point, so ReleaseDecoded leaves it
    // untouched.
    ReleaseDecoded(decoded, &drop_major, &drop_minor);
    return qxnego_result(minor, last_minor, last_major);
}
