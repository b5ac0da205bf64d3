/*
 * Drives the encode and decode handles end to end through their C interface. The tests check the
 * exact DER bytes of a nested token and of long lengths and high tags, and read values back by tag
 * and in document order. They also check that malformed, deeply nested or non-minimal input is
 * refused. Hex and Bytes convert between buffers and hex text so expected encodings can be written
 * inline; statuses are compared as raw numbers.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qxgss_services.h"

namespace {

// The status every call in these tests is expected to return on success.
constexpr uint32_t kOk = 0x21000064u;

// Two lowercase hex digits per byte, high nibble first, so results compare directly with the
// expected strings.
std::string Hex(const gssp_buffer_desc& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(b.value);
    for (uint64_t i = 0; i < b.length; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Reads pairs of hex digits and drops an odd trailing digit. It does not skip separators, so
// callers remove spaces first.
std::vector<unsigned char> Bytes(const std::string& hex) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A token shaped like the negotiation's: [0] { [0] list { [0] mech {...} x2 } items }.
gssp_buffer_desc EncodeSample() {
    // Builds a top sequence holding a list of two mechanism sequences, then an integer after the
    // list. Every start is matched by a stop with the same tag, innermost first.
    gsspasn_encode_handle h = nullptr;
    EXPECT_EQ(gsspasn_open_encode_handle(&h), kOk);
    EXPECT_EQ(gsspasn_set_encode_tagging(h, 0), kOk);
    unsigned char oid1[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x12, 0x01, 0x02, 0x02};
    unsigned char oid2[] = {0x2b, 0x06, 0x01};
    gssp_OID_desc o1{sizeof oid1, oid1}, o2{sizeof oid2, oid2};
    uint32_t state = 1, big = 0x80, max = 0xFFFFFFFFu;
    char token[] = "tok";
    gssp_buffer_desc t{3, token};
    gsspasn_start_encode_sequence(h, 0);
    gsspasn_start_encode_sequence(h, 0);
    gsspasn_start_encode_sequence(h, 0);
    gsspasn_put_encode_item(h, 0, GSSPASN_TYPE_OID, &o1);
    // State 1 takes one content byte, giving 81 01 01.
    gsspasn_put_encode_item(h, 1, GSSPASN_TYPE_INTEGER, &state);
    gsspasn_put_encode_item(h, 6, GSSPASN_TYPE_BUFFER, &t);
    gsspasn_stop_encode_sequence(h, 0);
    gsspasn_start_encode_sequence(h, 0);
    gsspasn_put_encode_item(h, 0, GSSPASN_TYPE_OID, &o2);
    // 0x80 has its top bit set, so it needs a leading zero: 81 02 00 80.
    gsspasn_put_encode_item(h, 1, GSSPASN_TYPE_INTEGER, &big);
    gsspasn_stop_encode_sequence(h, 0);
    gsspasn_stop_encode_sequence(h, 0);
    // Put after the list is closed, so it belongs to the top sequence; the all-ones value takes
    // five content bytes.
    gsspasn_put_encode_item(h, 1, GSSPASN_TYPE_INTEGER, &max);
    EXPECT_EQ(gsspasn_stop_encode_sequence(h, 0), kOk);
    gssp_buffer_desc out{};
    EXPECT_EQ(gsspasn_close_encode_handle(&h, &out), kOk);
    // Close clears the caller's handle even on success.
    EXPECT_EQ(h, nullptr);
    return out;
}

TEST(Asn1, EncodesDefiniteLengthsAndMinimalIntegers) {
    gssp_buffer_desc out = EncodeSample();
    // Sizes check out by hand: the first mechanism holds 11 + 3 + 5 = 19 = 0x13 bytes, and the
    // second holds 5 + 4 = 9. The list holds 21 + 11 = 32 = 0x20, and the top holds 34 + 7 = 41 =
    // 0x29.
    EXPECT_EQ(Hex(out),
              "a029"            // [0] top
              "a020"            // [0] list
              "a013" "80092a864886f712010202" "810101" "8603746f6b"
              "a009" "80032b0601" "81020080"
              "8105" "00ffffffff");
    gssp_release_buffer(nullptr, &out);
}

// Closing a sequence puts its identifier and length in front of contents
// already written: long lengths (one and two bytes), high tags, nesting.
TEST(Asn1, EncodesLongLengthsAndHighTagsInFrontOfTheirContents) {
    struct Case {
        const char* what;
        std::size_t item;     // bytes of the buffer item
        uint32_t inner_tag;   // tag of the inner sequence
        std::string prefix;   // the expected bytes before the item's contents
    };
    // Each prefix follows from the item size. For example, 200 bytes gives item header 82 81 c8 (3
    // bytes), so the inner sequence holds 203 = 0xcb, and its 3-byte header makes the top hold 206
    // = 0xce. For tag 200 with 1000 bytes, the inner holds 1004 = 0x3ec and the top holds 1010 =
    // 0x3f2.
    const Case cases[] = {
        {"short", 3, 1, "a007" "a105" "8203"},
        {"one length byte", 200, 1, "a081ce" "a181cb" "8281c8"},
        {"two length bytes", 300, 1, "a0820134" "a1820130" "8282012c"},
        {"high tag", 3, 40, "a008" "bf2805" "8203"},
        {"high tag, long", 1000, 200, "a08203f2" "bf814882" "03ec" "828203e8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& prefix = c.prefix;
        // Filler bytes of 0x5a make the contents show as repeated "5a", so the check after the
        // prefix can look for any other hex character.
        const std::vector<unsigned char> bytes(c.item, 0x5a);
        gssp_buffer_desc item{bytes.size(), const_cast<unsigned char*>(bytes.data())};
        gsspasn_encode_handle h = nullptr;
        ASSERT_EQ(gsspasn_open_encode_handle(&h), kOk);
        gsspasn_start_encode_sequence(h, 0);
        gsspasn_start_encode_sequence(h, c.inner_tag);
        gsspasn_put_encode_item(h, 2, GSSPASN_TYPE_BUFFER, &item);
        EXPECT_EQ(gsspasn_stop_encode_sequence(h, c.inner_tag), kOk);
        EXPECT_EQ(gsspasn_stop_encode_sequence(h, 0), kOk);
        gssp_buffer_desc out{};
        ASSERT_EQ(gsspasn_close_encode_handle(&h, &out), kOk);
        const std::string hex = Hex(out);
        EXPECT_EQ(hex.substr(0, prefix.size()), prefix);
        // Pins the exact total length, so a wrong length byte cannot hide behind a matching
        // prefix.
        EXPECT_EQ(hex.size(), prefix.size() + 2 * c.item);
        EXPECT_EQ(hex.find_first_not_of("5a", prefix.size()), std::string::npos);

        // And it reads back.
        gsspasn_decode_handle d = nullptr;
        ASSERT_EQ(gsspasn_open_decode_handle(&d, &out), kOk);
        gsspasn_sequence_t top = nullptr, inner = nullptr;
        int found = 0;
        // The top sequence's only child is the inner sequence.
        ASSERT_EQ(gsspasn_get_top_decode_sequence(d, 0, &top, &found), kOk);
        ASSERT_EQ(found, 1);
        ASSERT_EQ(gsspasn_get_decode_sequence(d, c.inner_tag, &inner, &found), kOk);
        ASSERT_NE(inner, nullptr);
        gssp_buffer_desc back{};
        ASSERT_EQ(gsspasn_get_decode_item(inner, 2, GSSPASN_TYPE_BUFFER, &back), kOk);
        EXPECT_EQ(back.length, c.item);
        EXPECT_EQ(0, std::memcmp(back.value, bytes.data(), c.item));
        gssp_release_buffer(nullptr, &back);
        gsspasn_close_decode_handle(&d);
        gssp_release_buffer(nullptr, &out);
    }
}

// Each call to get_decode_sequence returns the next sequence in document order, descending into
// nested ones. Found reports how many direct children that sequence has, while items are looked up
// by tag within a given sequence.
TEST(Asn1, DecodesSequencesInDocumentOrderAndItemsByTag) {
    gssp_buffer_desc token = EncodeSample();
    gsspasn_decode_handle h = nullptr;
    ASSERT_EQ(gsspasn_open_decode_handle(&h, &token), kOk);
    ASSERT_EQ(gsspasn_set_decode_tagging(h, 0), kOk);
    gsspasn_sequence_t top = nullptr, list = nullptr, mech = nullptr;
    int found = -1;
    ASSERT_EQ(gsspasn_get_top_decode_sequence(h, 0, &top, &found), kOk);
    EXPECT_EQ(found, 2);  // the list and one item
    ASSERT_EQ(gsspasn_get_decode_sequence(h, 0, &list, &found), kOk);
    EXPECT_EQ(found, 2);  // two mechanisms
    ASSERT_EQ(gsspasn_get_decode_sequence(h, 0, &mech, &found), kOk);
    EXPECT_EQ(found, 3);
    gssp_OID_desc oid{};
    ASSERT_EQ(gsspasn_get_decode_item(mech, 0, GSSPASN_TYPE_OID, &oid), kOk);
    EXPECT_EQ(oid.length, 9u);
    std::free(oid.elements);
    gssp_buffer_desc inner{};
    ASSERT_EQ(gsspasn_get_decode_item(mech, 6, GSSPASN_TYPE_BUFFER, &inner), kOk);
    EXPECT_EQ(std::string(static_cast<char*>(inner.value), inner.length), "tok");
    gssp_release_buffer(nullptr, &inner);
    // An absent tag gives a different status from a malformed token.
    EXPECT_EQ(gsspasn_get_decode_item(mech, 7, GSSPASN_TYPE_BUFFER, &inner), 0xE10000FBu);
    ASSERT_EQ(gsspasn_get_decode_sequence(h, 0, &mech, &found), kOk);
    uint32_t value = 0;
    ASSERT_EQ(gsspasn_get_decode_item(mech, 1, GSSPASN_TYPE_INTEGER, &value), kOk);
    EXPECT_EQ(value, 0x80u);
    // The top sequence's items can still be read after the walk has moved into its children.
    ASSERT_EQ(gsspasn_get_decode_item(top, 1, GSSPASN_TYPE_INTEGER, &value), kOk);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    ASSERT_EQ(gsspasn_get_decode_sequence(h, 0, &mech, &found), kOk);
    // Once every sequence has been returned, the call still succeeds but reports none.
    EXPECT_EQ(found, 0);  // no further sequence
    EXPECT_EQ(mech, nullptr);
    EXPECT_EQ(gsspasn_close_decode_handle(&h), kOk);
    gssp_release_buffer(nullptr, &token);
}

// A top element with another tag is not an error: the call succeeds and found is 0.
TEST(Asn1, TopOfAnotherTagIsNotFound) {
    auto bytes = Bytes("a1028000");
    gssp_buffer_desc token{bytes.size(), bytes.data()};
    gsspasn_decode_handle h = nullptr;
    ASSERT_EQ(gsspasn_open_decode_handle(&h, &token), kOk);
    gsspasn_sequence_t top = nullptr;
    int found = -1;
    EXPECT_EQ(gsspasn_get_top_decode_sequence(h, 0, &top, &found), kOk);
    EXPECT_EQ(found, 0);
    gsspasn_close_decode_handle(&h);
}

// Opening succeeds for each case, and the token is only rejected by the first get call, always
// with the same status and no sequence.
TEST(Asn1, MalformedTokensAreRejected) {
    const char* cases[] = {
        "a0",              // no length
        "a005800100",      // length beyond the token
        "a0028000ff",      // trailing byte
        "a080800000",      // indefinite length
        "a08103800100",    // long form for a short length
        "a00380",          // inner element without length
        "a003a00180",      // inner length beyond its parent
        "bf8001028000",    // high tag in non-minimal form
    };
    for (const char* hex : cases) {
        auto bytes = Bytes(hex);
        gssp_buffer_desc token{bytes.size(), bytes.data()};
        gsspasn_decode_handle h = nullptr;
        ASSERT_EQ(gsspasn_open_decode_handle(&h, &token), kOk) << hex;
        gsspasn_sequence_t top = nullptr;
        int found = -1;
        EXPECT_EQ(gsspasn_get_top_decode_sequence(h, 0, &top, &found), 0xE10000DFu) << hex;
        EXPECT_EQ(top, nullptr);
        gsspasn_close_decode_handle(&h);
    }
}

// Wraps 80 00 in 40 levels of [0], more than the decoder's depth limit of kMaxDepth (32). Once the
// inner bytes reach 0x80, each wrapper switches to the one-byte long-form length.
TEST(Asn1, DeepNestingIsRejected) {
    std::vector<unsigned char> bytes = {0x80, 0x00};
    for (int i = 0; i < 40; ++i) {
        std::vector<unsigned char> outer = {0xa0, static_cast<unsigned char>(bytes.size())};
        if (bytes.size() >= 0x80) outer = {0xa0, 0x81, static_cast<unsigned char>(bytes.size())};
        outer.insert(outer.end(), bytes.begin(), bytes.end());
        bytes = outer;
    }
    gssp_buffer_desc token{bytes.size(), bytes.data()};
    gsspasn_decode_handle h = nullptr;
    ASSERT_EQ(gsspasn_open_decode_handle(&h, &token), kOk);
    gsspasn_sequence_t top = nullptr;
    int found = -1;
    EXPECT_EQ(gsspasn_get_top_decode_sequence(h, 0, &top, &found), 0xE10000DFu);
    gsspasn_close_decode_handle(&h);
}

// Value starts at 99, so a case whose expected value is 99 shows that a failed read leaves the
// output untouched.
TEST(Asn1, IntegersMustBeMinimalAndFit) {
    struct Case {
        const char* hex;
        uint32_t status;
        uint32_t value;
    } cases[] = {
        {"a003800100", kOk, 0},
        {"a00380017f", kOk, 127},
        {"a004800200ff", kOk, 255},
        {"a0078005 00ffffffff", kOk, 0xFFFFFFFFu},
        {"a0048002007f", 0xE10000DFu, 99},       // not minimal
        {"a003800180", 0xE10000DFu, 99},         // negative
        {"a0078005 0100000000", 0xE10000DFu, 99},  // beyond 32 bits
        {"a0028000", 0xE10000DFu, 99},           // no contents
        {"a003810100", 0xE10000FBu, 99},         // other tag: absent
    };
    for (const Case& c : cases) {
        std::string hex;
        // Spaces in the case strings only group the bytes for reading; Bytes cannot skip them.
        for (const char* p = c.hex; *p; ++p) {
            if (*p != ' ') hex += *p;
        }
        auto bytes = Bytes(hex);
        gssp_buffer_desc token{bytes.size(), bytes.data()};
        gsspasn_decode_handle h = nullptr;
        ASSERT_EQ(gsspasn_open_decode_handle(&h, &token), kOk);
        gsspasn_sequence_t top = nullptr;
        int found = 0;
        ASSERT_EQ(gsspasn_get_top_decode_sequence(h, 0, &top, &found), kOk) << c.hex;
        uint32_t value = 99;
        EXPECT_EQ(gsspasn_get_decode_item(top, 0, GSSPASN_TYPE_INTEGER, &value), c.status) << c.hex;
        EXPECT_EQ(value, c.value) << c.hex;
        gsspasn_close_decode_handle(&h);
    }
}

// Stopping tag 0 while tag 1 is innermost fails and marks the handle. Close then refuses output
// and leaves the buffer null and empty.
TEST(Asn1, UnbalancedEncodingGivesNoOutput) {
    gsspasn_encode_handle h = nullptr;
    ASSERT_EQ(gsspasn_open_encode_handle(&h), kOk);
    gsspasn_start_encode_sequence(h, 0);
    gsspasn_start_encode_sequence(h, 1);
    EXPECT_EQ(gsspasn_stop_encode_sequence(h, 0), 0xE10000D7u);
    gssp_buffer_desc out{};
    EXPECT_EQ(gsspasn_close_encode_handle(&h, &out), 0xE10000D7u);
    EXPECT_EQ(out.value, nullptr);
    EXPECT_EQ(out.length, 0u);
    // Closing without output frees everything.
    ASSERT_EQ(gsspasn_open_encode_handle(&h), kOk);
    gsspasn_start_encode_sequence(h, 0);
    // With no output buffer, close only frees the handle and reports success, even with a sequence
    // still open.
    EXPECT_EQ(gsspasn_close_encode_handle(&h, nullptr), kOk);
    // A null handle is refused before the value pointer is looked at.
    EXPECT_EQ(gsspasn_put_encode_item(nullptr, 0, GSSPASN_TYPE_INTEGER, &out), 0xE10000D4u);
}

}  // namespace
