/*
 * Encodes and scans the small part of DER that the ASN.1 handles use: base-128 digits for high tag
 * numbers, definite lengths in short or long form, context-class identifiers and minimal unsigned
 * INTEGER contents. The writers fill fixed-size caller arrays whose bounds come from der.hpp, and
 * the vector versions append through the same local helpers. ReadElement goes the other way for
 * identifiers and lengths. It rejects any identifier or length form the writers would not produce,
 * so a decoder built on it accepts only minimal, definite encodings of those.
 */
#include "der.hpp"

namespace qxgss::der {

namespace {

// The base-128 digits of value into out, most significant first, with the
// continuation bit on all but the last; returns their number.
std::size_t Base128(unsigned char* out, std::uint64_t value) {
    // Ten digits are enough for any 64-bit value, since 64 bits need at most ceil(64/7) = 10
    // groups of seven.
    unsigned char tmp[10];
    std::size_t n = 0;
    // A do-while loop, so a value of zero still yields one digit, 0x00, rather than none.
    do {
        tmp[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value);
    // Digits are gathered least significant first and written out reversed; for example, 200 is
    // 1*128 + 72, giving 0x81 0x48.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(tmp[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
    return n;
}

// A definite length into out; returns the number of bytes written.
std::size_t Length(unsigned char* out, std::size_t length) {
    // Lengths below 0x80 use the one-byte short form. Larger ones become 0x80 | count followed by
    // big-endian bytes with no leading zero; for example, 300 gives 82 01 2c.
    if (length < 0x80) {
        out[0] = static_cast<unsigned char>(length);
        return 1;
    }
    unsigned char tmp[sizeof(std::size_t)];
    std::size_t n = 0;
    while (length) {
        tmp[n++] = static_cast<unsigned char>(length & 0xFF);
        length >>= 8;
    }
    out[0] = static_cast<unsigned char>(0x80 | n);
    for (std::size_t i = 0; i < n; ++i) out[1 + i] = tmp[n - 1 - i];
    return 1 + n;
}

}  // namespace

void PutBase128(std::vector<unsigned char>& out, std::uint64_t value) {
    unsigned char digits[10];
    out.insert(out.end(), digits, digits + Base128(digits, value));
}

void PutLength(std::vector<unsigned char>& out, std::size_t length) {
    unsigned char bytes[1 + sizeof(std::size_t)];
    out.insert(out.end(), bytes, bytes + Length(bytes, length));
}

std::size_t PutHeader(unsigned char (&out)[kMaxHeader], bool constructed, std::uint32_t tag, std::size_t length) {
    // Every identifier written here is context class. The constructed bit is set only for
    // sequences.
    const unsigned char first = static_cast<unsigned char>(kContextClass | (constructed ? kConstructed : 0));
    std::size_t n = 0;
    // Tags 0 to 30 fit in the low five bits. From 31 upward, the low bits are 0x1F and base-128
    // digits follow; for example, constructed tag 40 gives bf 28.
    if (tag < 31) {
        out[n++] = static_cast<unsigned char>(first | tag);
    } else {
        out[n++] = static_cast<unsigned char>(first | 0x1F);
        n += Base128(out + n, tag);
    }
    return n + Length(out + n, length);
}

// Leading zero bytes are skipped, and a 0 is put first when the top bit is set, so the value never
// reads as negative. For example, 0x80 gives 00 80, 0 gives 00, and 0xFFFFFFFF gives the five
// bytes 00 ff ff ff ff.
std::size_t IntegerContents(unsigned char (&out)[kMaxIntegerContents], std::uint32_t value) {
    std::size_t n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char b = static_cast<unsigned char>(value >> shift);
        // The test on shift keeps the lowest byte even when it is zero, so zero still has one
        // content byte.
        if (n == 0 && b == 0 && shift) continue;
        if (n == 0 && (b & 0x80)) out[n++] = 0;
        out[n++] = b;
    }
    return n;
}

// Accepts only what IntegerContents produces. A fifth byte is allowed only as a leading 0, and the
// minimality check then also requires the next byte to have its top bit set.
std::optional<std::uint32_t> ParseIntegerContents(const unsigned char* p, std::size_t length) {
    if (length == 0 || length > 5) return std::nullopt;
    if (p[0] & 0x80) return std::nullopt;  // negative
    if (length > 1 && p[0] == 0 && !(p[1] & 0x80)) return std::nullopt;  // not minimal
    if (length == 5 && p[0] != 0) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < length; ++i) v = (v << 8) | p[i];
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// The caller's end bounds all reading, so an element inside a parent can be checked against the
// parent's end rather than the whole buffer.
std::optional<Element> ReadElement(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t end) {
    if (end > bytes.size() || at >= end) return std::nullopt;
    Element e{};
    const unsigned char first = bytes[at++];
    e.tagClass = static_cast<unsigned char>(first & 0xC0);
    e.constructed = (first & kConstructed) != 0;
    e.tag = first & 0x1F;
    // High-tag form allows at most five digits. A first digit of 0x80 is a leading zero, and a
    // result below 31 should have used the short form, so both are refused.
    if (e.tag == 0x1F) {
        e.tag = 0;
        int n = 0;
        while (true) {
            if (at >= end || n == 5) return std::nullopt;
            const unsigned char b = bytes[at++];
            if (n == 0 && b == 0x80) return std::nullopt;  // not minimal
            e.tag = (e.tag << 7) | (b & 0x7F);
            ++n;
            if (!(b & 0x80)) break;
        }
        if (e.tag < 31) return std::nullopt;
    }
    if (at >= end) return std::nullopt;
    const unsigned char l = bytes[at++];
    std::size_t length = l;
    // Long form must name 1 to 4 length bytes; a count of 0 is the indefinite form. A value under
    // 0x80 or one with a zero leading byte is not minimal; for example, 81 03 is refused.
    if (l & 0x80) {
        const int n = l & 0x7F;
        if (n == 0 || n > 4) return std::nullopt;  // indefinite or absurd
        length = 0;
        for (int i = 0; i < n; ++i) {
            if (at >= end) return std::nullopt;
            length = (length << 8) | bytes[at++];
        }
        if (length < 0x80 || (n > 1 && (length >> (8 * (n - 1))) == 0)) return std::nullopt;  // not minimal
    }
    // The length is compared with the room left, end - at, instead of adding it to at, so a huge
    // length cannot wrap the sum.
    if (length > end - at) return std::nullopt;
    e.contentStart = at;
    e.contentEnd = at + length;
    return e;
}

}  // namespace qxgss::der
