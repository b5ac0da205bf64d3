// The ASN.1 encode handle: nested context-tagged sequences and items,
// written as DER.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "der.hpp"
#include "memory.hpp"
#include "status.hpp"

using namespace qxgss;

// Everything is written into one buffer: an open sequence remembers where
// its contents start, and closing it puts its identifier and length in
// front of them.
struct gsspasn_encoder {
    struct Frame {
        std::uint32_t tag;
        std::size_t start;
    };
    std::vector<Frame> open;
    std::vector<unsigned char> output;
    bool failed = false;
};

namespace {

void PutElement(std::vector<unsigned char>& out, bool constructed, std::uint32_t tag, const unsigned char* content,
                std::size_t length) {
    unsigned char header[der::kMaxHeader];
    const std::size_t n = der::PutHeader(header, constructed, tag, length);
    out.insert(out.end(), header, header + n);
    if (length) out.insert(out.end(), content, content + length);
}

}  // namespace

extern "C" {

QXGSS_API uint32_t gsspasn_open_encode_handle(gsspasn_encode_handle* h) {
    if (!h) return kBadArgument;
    *h = new (std::nothrow) gsspasn_encoder();
    if (!*h) return kNoMemory;
    try {
        (*h)->output.reserve(256);
        (*h)->open.reserve(8);
    } catch (const std::bad_alloc&) {
        delete *h;
        *h = nullptr;
        return kNoMemory;
    }
    return kSuccess;
}

QXGSS_API uint32_t gsspasn_set_encode_tagging(gsspasn_encode_handle h, uint32_t tagging) {
    if (!h) return kAsnBadEncodeHandle;
    return tagging == 0 ? kSuccess : kBadArgument;
}

QXGSS_API uint32_t gsspasn_start_encode_sequence(gsspasn_encode_handle h, uint32_t tag) {
    if (!h) return kAsnBadEncodeHandle;
    try {
        h->open.push_back({tag, h->output.size()});
    } catch (const std::bad_alloc&) {
        h->failed = true;
        return kNoMemory;
    }
    return kSuccess;
}

QXGSS_API uint32_t gsspasn_stop_encode_sequence(gsspasn_encode_handle h, uint32_t tag) {
    if (!h) return kAsnBadEncodeHandle;
    if (h->open.empty() || h->open.back().tag != tag) {
        h->failed = true;
        return kAsnSequenceMismatch;
    }
    try {
        const gsspasn_encoder::Frame frame = h->open.back();
        h->open.pop_back();
        unsigned char header[der::kMaxHeader];
        const std::size_t n = der::PutHeader(header, true, frame.tag, h->output.size() - frame.start);
        h->output.insert(h->output.begin() + static_cast<std::ptrdiff_t>(frame.start), header, header + n);
    } catch (const std::bad_alloc&) {
        h->failed = true;
        return kNoMemory;
    }
    return kSuccess;
}

QXGSS_API uint32_t gsspasn_put_encode_item(gsspasn_encode_handle h, uint32_t tag, uint32_t type, const void* value) {
    if (!h) return kAsnBadEncodeHandle;
    if (!value) return kBadArgument;
    try {
        switch (type) {
            case GSSPASN_TYPE_INTEGER: {
                unsigned char content[der::kMaxIntegerContents];
                const std::size_t n = der::IntegerContents(content, *static_cast<const uint32_t*>(value));
                PutElement(h->output, false, tag, content, n);
                break;
            }
            case GSSPASN_TYPE_BUFFER: {
                const auto* b = static_cast<const gssp_buffer_desc*>(value);
                if ((b->length && !b->value) || b->length > 0xFFFFFFFFu) return kBadArgument;
                PutElement(h->output, false, tag, static_cast<const unsigned char*>(b->value),
                           static_cast<std::size_t>(b->length));
                break;
            }
            case GSSPASN_TYPE_OID: {
                const auto* o = static_cast<const gssp_OID_desc*>(value);
                if (o->length && !o->elements) return kBadArgument;
                PutElement(h->output, false, tag, static_cast<const unsigned char*>(o->elements), o->length);
                break;
            }
            default:
                return kAsnBadType;
        }
    } catch (const std::bad_alloc&) {
        h->failed = true;
        return kNoMemory;
    }
    return kSuccess;
}

QXGSS_API uint32_t gsspasn_close_encode_handle(gsspasn_encode_handle* h, gssp_buffer_t encoding) {
    if (!h || !*h) return kAsnBadEncodeHandle;
    gsspasn_encoder* e = *h;
    *h = nullptr;
    uint32_t status = kSuccess;
    if (encoding) {
        encoding->length = 0;
        encoding->value = nullptr;
        if (e->failed || !e->open.empty() || e->output.empty()) {
            status = kAsnSequenceMismatch;
        } else {
            encoding->value = Malloc(e->output.size());
            if (!encoding->value) {
                status = kNoMemory;
            } else {
                std::memcpy(encoding->value, e->output.data(), e->output.size());
                encoding->length = e->output.size();
            }
        }
    }
    delete e;
    return status;
}

}  // extern "C"
