// The ASN.1 decode handle: the token is checked as a whole when the top
// sequence is opened (every length inside its bounds, nesting limited), then
// sequences are handed out in document order and items found by tag.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "der.hpp"
#include "memory.hpp"
#include "status.hpp"

using namespace qxgss;

// A handle to one recorded element. It points into its decoder's byte copy, which is not changed
// after the handle opens. children counts only the element's direct children, so it is 0 for an
// empty sequence.
struct gsspasn_sequence {
    const std::vector<unsigned char>* bytes;
    der::Element element;
    int children;
};

// Owns a copy of the token, so the caller's buffer may go after gsspasn_open_decode_handle
// returns.
struct gsspasn_decoder {
    std::vector<unsigned char> bytes;
    // Every constructed context-tagged element of the top sequence, in
    // document order; filled when the top sequence is opened. A deque, so
    // that the sequences handed out stay where they are as more are added.
    std::deque<gsspasn_sequence> sequences;
    // Index 0 is the top sequence, so after a successful open the search starts at 1.
    std::size_t next = 0;  // index of the next sequence to consider
    // Set before the top sequence is read, so a second call is refused even when the first one
    // failed.
    bool opened = false;
};

namespace {

// Walks the contents of `parent`, recording constructed elements in
// document order; false when anything inside is malformed.
bool Scan(gsspasn_decoder& d, const der::Element& parent, int depth, int* children) {
    // Bounds the recursion: input nested deeper than der::kMaxDepth is refused as malformed.
    if (depth > der::kMaxDepth) return false;
    *children = 0;
    std::size_t at = parent.contentStart;
    while (at < parent.contentEnd) {
        const auto child = der::ReadElement(d.bytes, at, parent.contentEnd);
        if (!child) return false;
        ++*children;
        // Every constructed element is scanned so that the whole token is checked. Only the
        // context-tagged ones are recorded as sequences.
        if (child->constructed) {
            const bool contextTagged = child->tagClass == der::kContextClass;
            gsspasn_sequence* raw = nullptr;
            // Recorded before its contents are scanned, so the order is parent before children.
            // The deque keeps `raw` valid through the pushes made while scanning; its child count
            // is filled in afterwards.
            if (contextTagged) raw = &d.sequences.emplace_back(gsspasn_sequence{&d.bytes, *child, 0});
            int grandChildren = 0;
            if (!Scan(d, *child, depth + 1, &grandChildren)) return false;
            if (contextTagged) raw->children = grandChildren;
        }
        // The next sibling starts where this element's contents end.
        at = child->contentEnd;
    }
    return true;
}

// Fills `value` according to `type`. INTEGER goes through der::ParseIntegerContents into a
// uint32_t. BUFFER copies the contents with a NUL added after them that `length` does not count.
// OID copies the raw content bytes. Empty contents give a null pointer and a length of 0. The
// outputs are cleared first, so a failed allocation leaves them empty.
uint32_t ReadItem(const gsspasn_sequence& seq, const der::Element& e, uint32_t type, void* value) {
    const unsigned char* p = seq.bytes->data() + e.contentStart;
    const std::size_t n = e.contentEnd - e.contentStart;
    switch (type) {
        case GSSPASN_TYPE_INTEGER: {
            const auto v = der::ParseIntegerContents(p, n);
            if (!v) return kAsnBadEncoding;
            *static_cast<uint32_t*>(value) = *v;
            return kSuccess;
        }
        case GSSPASN_TYPE_BUFFER: {
            auto* b = static_cast<gssp_buffer_desc*>(value);
            b->length = 0;
            b->value = nullptr;
            if (n == 0) return kSuccess;
            b->value = Malloc(n + 1);
            if (!b->value) return kNoMemory;
            std::memcpy(b->value, p, n);
            static_cast<unsigned char*>(b->value)[n] = 0;
            b->length = n;
            return kSuccess;
        }
        case GSSPASN_TYPE_OID: {
            auto* o = static_cast<gssp_OID_desc*>(value);
            o->length = 0;
            o->elements = nullptr;
            if (n == 0) return kSuccess;
            o->elements = Malloc(n);
            if (!o->elements) return kNoMemory;
            std::memcpy(o->elements, p, n);
            o->length = static_cast<uint32_t>(n);
            return kSuccess;
        }
        default:
            return kAsnBadType;
    }
}

}  // namespace

extern "C" {

QXGSS_API uint32_t gsspasn_open_decode_handle(gsspasn_decode_handle* h, const gssp_buffer_desc* token) {
    if (!h) return kBadArgument;
    *h = nullptr;
    // An empty token is refused, and so is one over 0x7FFFFFFF bytes.
    if (!token || !token->value || token->length == 0 || token->length > 0x7FFFFFFFu) return kBadArgument;
    // Allocation failure becomes kNoMemory rather than an exception crossing the C interface; the
    // bad_alloc from copying the bytes is caught for the same reason.
    auto* d = new (std::nothrow) gsspasn_decoder();
    if (!d) return kNoMemory;
    try {
        const auto* p = static_cast<const unsigned char*>(token->value);
        d->bytes.assign(p, p + token->length);
    } catch (const std::bad_alloc&) {
        delete d;
        return kNoMemory;
    }
    *h = d;
    return kSuccess;
}

QXGSS_API uint32_t gsspasn_set_decode_tagging(gsspasn_decode_handle h, uint32_t tagging) {
    if (!h) return kAsnBadDecodeHandle;
    // Only tagging 0 is accepted; any other value is kBadArgument.
    return tagging == 0 ? kSuccess : kBadArgument;
}

QXGSS_API uint32_t gsspasn_get_top_decode_sequence(gsspasn_decode_handle h, uint32_t tag,
                                                   gsspasn_sequence_t* sequence, int* found) {
    if (!h || !sequence || !found) return kAsnBadDecodeHandle;
    *sequence = nullptr;
    *found = 0;
    if (h->opened) return kAsnSequenceMismatch;
    h->opened = true;
    const auto top = der::ReadElement(h->bytes, 0, h->bytes.size());
    // The top element has to span the whole token exactly; trailing bytes make it malformed.
    if (!top || top->contentEnd != h->bytes.size()) return kAsnBadEncoding;  // trailing bytes too
    // A top element of another tag, or one that is not a context-tagged constructed element, is no
    // error. It returns success with a null sequence and found 0, and records nothing, so later
    // sequence lookups get kAsnSequenceMismatch.
    if (!top->constructed || top->tagClass != der::kContextClass || top->tag != tag) return kSuccess;
    try {
        int children = 0;
        gsspasn_sequence* raw = &h->sequences.emplace_back(gsspasn_sequence{&h->bytes, *top, 0});
        // On malformed contents, every recorded sequence is dropped, so later
        // gsspasn_get_decode_sequence calls get kAsnSequenceMismatch.
        if (!Scan(*h, *top, 1, &children)) {
            h->sequences.clear();
            return kAsnBadEncoding;
        }
        raw->children = children;
        h->next = 1;
        *sequence = raw;
        *found = children;
    } catch (const std::bad_alloc&) {
        h->sequences.clear();
        return kNoMemory;
    }
    return kSuccess;
}

QXGSS_API uint32_t gsspasn_get_decode_sequence(gsspasn_decode_handle h, uint32_t tag, gsspasn_sequence_t* sequence,
                                               int* found) {
    if (!h || !sequence || !found) return kAsnBadDecodeHandle;
    *sequence = nullptr;
    *found = 0;
    if (h->sequences.empty()) return kAsnSequenceMismatch;
    // Searches forward from the cursor and matches on the tag number alone, since only
    // context-tagged elements were recorded. With recorded tags [top, 1, 2, 1], asking for 2 gives
    // index 2, and then asking for 1 gives index 3, not 1.
    for (std::size_t i = h->next; i < h->sequences.size(); ++i) {
        if (h->sequences[i].element.tag != tag) continue;
        h->next = i + 1;
        *sequence = &h->sequences[i];
        *found = h->sequences[i].children;
        return kSuccess;
    }
    // With no match, the cursor moves to the end, so every later search finds nothing. The call
    // still succeeds, with a null sequence and found 0.
    h->next = h->sequences.size();
    return kSuccess;
}

QXGSS_API uint32_t gsspasn_get_decode_item(gsspasn_sequence_t sequence, uint32_t tag, uint32_t type, void* value) {
    if (!sequence || !value) return kAsnBadDecodeHandle;
    if (type != GSSPASN_TYPE_INTEGER && type != GSSPASN_TYPE_BUFFER && type != GSSPASN_TYPE_OID) return kAsnBadType;
    const der::Element& parent = sequence->element;
    // Only the direct children are searched, and the first primitive context-tagged element with a
    // matching tag is read. Constructed children with the same tag are passed over.
    std::size_t at = parent.contentStart;
    while (at < parent.contentEnd) {
        const auto e = der::ReadElement(*sequence->bytes, at, parent.contentEnd);
        if (!e) return kAsnBadEncoding;
        if (!e->constructed && e->tagClass == der::kContextClass && e->tag == tag) {
            return ReadItem(*sequence, *e, type, value);
        }
        at = e->contentEnd;
    }
    // Returned when no child matches, including for an empty sequence.
    return kAsnItemAbsent;
}

QXGSS_API uint32_t gsspasn_close_decode_handle(gsspasn_decode_handle* h) {
    if (!h || !*h) return kAsnBadDecodeHandle;
    // Frees the byte copy and all recorded sequences together, so no sequence handle from this
    // decoder may be used afterwards.
    delete *h;
    *h = nullptr;
    return kSuccess;
}

}  // extern "C"
