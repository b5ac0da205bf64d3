// The user-properties buffer: the records added to the selected mechanism's
// (flags with the policy flag, the negotiation log), the cache of a
// Completed context and the fresh buffer before completion, malformed
// mechanism records, and every allocation failing in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gssp2qxnego.h"
#include "mechanism_status.h"
#include "neg_context.h"
#include "neg_log.h"
#include "neg_mech.h"
#include "plugin_memory.h"
#include "process_state.h"
#include "qxgss/framework.hpp"
#include "qxnego_platform.h"
#include "plain_mechanism.h"
#include "test_memory.h"
#include "user_properties.h"

namespace {

// The minor status every successful call in these tests is expected to leave behind.
const uint32_t kOk = 0x230003E8u;
// The major status expected from refused or failed calls in these tests.
const uint32_t kFailure = 0x000D0000u;

// The tick, host and time hooks below are installed into qxnego_platform in SetUp, so a log
// rendered by the test and the log the plug-in renders during a call come out byte for byte the
// same.
uint32_t FixedTick() {
    return 1000;
}
int FixedHost(char* name, size_t size) {
    snprintf(name, size, "%s", "testhost");
    return 0;
}
int FixedTime(char* text, size_t size) {
    snprintf(text, size, "%s", "Thu Dec 10 14:00:00 2026\n");
    return 0;
}

// A record as a reader sees it: header fields and the bytes after the header.
std::string Record(uint16_t type, const std::string& data, uint16_t length) {
    std::string r(length, '\0');
    const uint16_t fields[3] = {type, length, (uint16_t)data.size()};
    for (int k = 0; k < 3; ++k) {
        r[2 * k] = (char)(fields[k] & 0xFF);
        r[2 * k + 1] = (char)(fields[k] >> 8);
    }
    r.replace(6, data.size(), data);
    return r;
}
// A flags record as the mechanism's helpers write it.
std::string Flags(uint16_t data_length, char byte0, char byte1) {
    // A 16-byte flags record declaring data_length data bytes. byte0 goes at offset 6, and byte1
    // at offset 7 only when data_length is above 1. Offset 8 stays zero; that is where the tests
    // expect the policy flag.
    std::string r = Record(QXAT_PROP_FLAGS, std::string(data_length, '\0'), 16);
    r[6] = byte0;
    if (data_length > 1) r[7] = byte1;
    return r;
}

// A null value reads as empty whatever the length says.
std::string Bytes(const gssp_buffer_desc& b) {
    return b.value ? std::string(static_cast<const char*>(b.value), static_cast<size_t>(b.length)) : "";
}

// The records of a buffer; the walk must end exactly at its end.
std::vector<PropertyRecordView> Walk(const gssp_buffer_desc& b) {
    // qxat_next_property_record advances offset past each record it returns. The EXPECT_EQ
    // afterwards fails whenever the parser stops before the end, for example at trailing bytes it
    // cannot read as a record.
    std::vector<PropertyRecordView> records;
    uint64_t offset = 0;
    PropertyRecordView r;
    while (qxat_next_property_record(static_cast<const unsigned char*>(b.value), b.length, &offset, &r))
        records.push_back(r);
    EXPECT_EQ(b.length, offset);
    return records;
}

std::vector<uint16_t> Types(const std::vector<PropertyRecordView>& records) {
    std::vector<uint16_t> types;
    for (const PropertyRecordView& r : records) types.push_back(r.header.type);
    return types;
}

// Copies data_size bytes starting at the record's data pointer, which points into the walked
// buffer.
std::string Data(const PropertyRecordView& r) {
    return std::string(reinterpret_cast<const char*>(r.data), r.data_size);
}

// A buffer holding exactly these bytes on the heap, so that reading past
// its end is caught.
struct HeapBuffer {
    // At least one byte is allocated, but an empty string still yields the descriptor {0,
    // nullptr}. That is the form the plug-in is called with when there are no bytes.
    explicit HeapBuffer(const std::string& bytes) : storage(new unsigned char[bytes.size() ? bytes.size() : 1]) {
        memcpy(storage.get(), bytes.data(), bytes.size());
        desc = {bytes.size(), bytes.empty() ? nullptr : storage.get()};
    }
    std::unique_ptr<unsigned char[]> storage;
    gssp_buffer_desc desc;
};

// ---- QXNEGO_INT_AddNegProperties on its own ----------------------------------

class AddNegPropertiesTest : public testing::Test {
protected:
    // Each test starts from zero counters. TearDown then requires every block the plug-in
    // allocated to have been freed, so every successful call must be followed by Release().
    void SetUp() override { test_memory::reset(); }
    void TearDown() override { EXPECT_EQ(0, test_memory::live_blocks()); }
    // The combined buffer comes from the plug-in's allocator.
    void Release() {
        // Resetting out_ lets the next call in a loop start from an empty descriptor. It also
        // means a second Release cannot free the same block twice.
        qxnego_free(out_.value);
        out_ = {0, nullptr};
    }
    gssp_status minor_ = 0;
    gssp_buffer_desc out_ = {0, nullptr};
};

TEST_F(AddNegPropertiesTest, LogRecordIsTheTextPlusSevenRoundedUpToFour) {
    const struct {
        size_t text;
        uint16_t record;
    } cases[] = {{100, 108}, {101, 108}, {102, 112}, {103, 112}, {1, 8}};
    for (const auto& c : cases) {
        std::string text(c.text, 'x');
        // A different last byte makes a record that drops or shifts the final text byte fail the
        // comparison.
        text.back() = 'y';
        HeapBuffer log(text);
        ASSERT_EQ(0u, QXNEGO_INT_AddNegProperties(&minor_, nullptr, 1, &log.desc, &out_)) << c.text;
        EXPECT_EQ(kOk, minor_);
        // No mechanism records are given, so the output is a fresh 16-byte flags record followed
        // by the log record.
        ASSERT_EQ(16u + c.record, out_.length) << c.text;
        const auto records = Walk(out_);
        ASSERT_EQ((std::vector<uint16_t>{QXAT_PROP_FLAGS, QXAT_PROP_NEG_LOG}), Types(records));
        EXPECT_EQ(16u, records[0].header.length);
        EXPECT_EQ(2u, records[0].header.data_length);
        // Offsets 6 to 15 of the flags record hold its two data bytes, which are zero, then the
        // policy flag 1 at offset 8, then zeros.
        EXPECT_EQ(std::string("\0\0\1\0\0\0\0\0\0\0", 10), Bytes(out_).substr(6, 10));
        EXPECT_EQ(c.record, records[1].header.length);
        EXPECT_EQ(c.text, records[1].header.data_length);
        EXPECT_EQ(text, Data(records[1]));
        // Everything from the end of the text to the end of the buffer must be zero padding.
        EXPECT_EQ(std::string(c.record - 6 - c.text, '\0'), Bytes(out_).substr(16 + 6 + c.text));
        Release();
    }
}

TEST_F(AddNegPropertiesTest, ExistingFlagsRecordsTakeThePolicyFlagAndNoSecondIsAdded) {
    // A user record, the flags record the mechanism's helpers wrote (bytes
    // 0 and 1 set), the mechanism's name, and a second flags record.
    const std::string mech = Record(QXAT_PROP_USER, "alice", 12) + Flags(1, 1, 0) +
                             Record(QXAT_PROP_MECH_NAME, "MECHA", 12) + Flags(2, 0, 1);
    // The mechanism's bytes run as follows: user record 12 bytes, flags 16, name 12, flags 16, for
    // 56 in total.
    HeapBuffer properties(mech);
    HeapBuffer log("the log");
    ASSERT_EQ(0u, QXNEGO_INT_AddNegProperties(&minor_, &properties.desc, 1, &log.desc, &out_));
    // Flags records already exist, so the only thing added is the log record: 7 bytes of text plus
    // 7 is 14, rounded up to 16.
    ASSERT_EQ(mech.size() + 16u, out_.length);
    const auto records = Walk(out_);
    ASSERT_EQ((std::vector<uint16_t>{QXAT_PROP_USER, QXAT_PROP_FLAGS, QXAT_PROP_MECH_NAME, QXAT_PROP_FLAGS,
                                     QXAT_PROP_NEG_LOG}),
              Types(records));
    const std::string bytes = Bytes(out_);
    EXPECT_EQ(Record(QXAT_PROP_USER, "alice", 12), bytes.substr(0, 12));
    // The flags records start at 12 and at 12+16+12 = 40. Offset +4 is the data-size field, which
    // is 2 for both records, so the first record, written with size 1, is widened. Offset +8
    // receives the policy flag.
    for (size_t at : {(size_t)12, (size_t)40}) {
        EXPECT_EQ(2, bytes[at + 4]) << at;
        EXPECT_EQ(1, bytes[at + 8]) << at;
    }
    EXPECT_EQ(1, bytes[12 + 6]);  // the first flags record keeps its bytes 0 and 1
    EXPECT_EQ(0, bytes[12 + 7]);
    EXPECT_EQ(0, bytes[40 + 6]);
    EXPECT_EQ(1, bytes[40 + 7]);
    // The log record follows the mechanism's bytes, which keep their length.
    EXPECT_EQ(Record(QXAT_PROP_NEG_LOG, "the log", 16), bytes.substr(mech.size()));
    // The mechanism's own buffer is not changed.
    EXPECT_EQ(mech, Bytes(properties.desc));
    Release();

    // Policy flag 0 with mechanism records only: the records and a log record of 8 bytes.
    HeapBuffer plain(Record(QXAT_PROP_USER, "bob", 12));
    // With policy 0 and no log, the output still adds a flags record with the flag clear and an
    // 8-byte log record with no text (0+7 rounded to 8).
    ASSERT_EQ(0u, QXNEGO_INT_AddNegProperties(&minor_, &plain.desc, 0, nullptr, &out_));
    EXPECT_EQ(Record(QXAT_PROP_USER, "bob", 12) + Record(QXAT_PROP_FLAGS, std::string(2, '\0'), 16) +
                  Record(QXAT_PROP_NEG_LOG, "", 8),
              Bytes(out_));
    Release();
}

TEST_F(AddNegPropertiesTest, NothingToAddLeavesTheOutputAndBadArgumentsAreRefused) {
    char sentinel = 's';
    gssp_buffer_desc empty = {0, nullptr};
    // The sentinel shows that a call with nothing to add returns success without touching the
    // caller's descriptor.
    out_ = {1, &sentinel};
    EXPECT_EQ(0u, QXNEGO_INT_AddNegProperties(&minor_, nullptr, 0, nullptr, &out_));
    // Empty descriptors are treated like null ones.
    EXPECT_EQ(0u, QXNEGO_INT_AddNegProperties(&minor_, &empty, 0, &empty, &out_));
    EXPECT_EQ(kOk, minor_);
    EXPECT_EQ(1u, out_.length);
    EXPECT_EQ(&sentinel, out_.value);
    // The sentinel is not plug-in memory, so out_ must not still point at it when later calls or
    // cleanup use it.
    out_ = {0, nullptr};

    // A descriptor with a length but no bytes is refused, whether it stands for the properties or
    // for the log.
    gssp_buffer_desc no_bytes = {3, nullptr};
    HeapBuffer log("log");
    // A null output descriptor is refused with the same minor status as the malformed inputs.
    EXPECT_EQ(kFailure, QXNEGO_INT_AddNegProperties(&minor_, nullptr, 1, &log.desc, nullptr));
    EXPECT_EQ(0xE30003F6u, minor_);
    EXPECT_EQ(kFailure, QXNEGO_INT_AddNegProperties(&minor_, &no_bytes, 1, &log.desc, &out_));
    EXPECT_EQ(0xE30003F6u, minor_);
    EXPECT_EQ(kFailure, QXNEGO_INT_AddNegProperties(&minor_, nullptr, 1, &no_bytes, &out_));
    EXPECT_EQ(0xE30003F6u, minor_);
    EXPECT_EQ(nullptr, out_.value);

    test_memory::fail_allocation(1);
    // The stale length 5 shows that a failed allocation clears the whole output descriptor, not
    // only its value.
    out_ = {5, nullptr};
    EXPECT_EQ(kFailure, QXNEGO_INT_AddNegProperties(&minor_, nullptr, 1, &log.desc, &out_));
    // An allocation failure reports a different minor status from the argument checks above.
    EXPECT_EQ(0xE30003F9u, minor_);
    EXPECT_EQ(0u, out_.length);
    EXPECT_EQ(nullptr, out_.value);
}

TEST_F(AddNegPropertiesTest, MalformedMechanismRecordsAreNeitherOverrunNorWrittenPast) {
    const std::string good = Record(QXAT_PROP_USER, "alice", 12);
    // An 8-byte flags record has no byte at offset 8, so the policy flag cannot be written into
    // it.
    std::string short_flags = Record(QXAT_PROP_FLAGS, "", 8);  // no room for offset 8
    std::string zero_length = Flags(2, 1, 1);
    // A length field of 0 would keep a record walk from advancing.
    zero_length[2] = zero_length[3] = 0;
    std::string overrun = Flags(2, 1, 1);
    // The record claims 40 bytes while only 16 are present.
    overrun[2] = 40;  // claims more bytes than the buffer holds
    // Three bytes are fewer than the 6-byte header. The last case is a buffer of two bytes only.
    const std::string truncated_header = std::string("\x08\x00\x10", 3);
    const std::string cases[] = {good + short_flags, good + zero_length, good + overrun, good + truncated_header,
                                 std::string("\x08\x00", 2)};
    for (const std::string& mech : cases) {
        HeapBuffer properties(mech);
        HeapBuffer log("L");
        ASSERT_EQ(0u, QXNEGO_INT_AddNegProperties(&minor_, &properties.desc, 1, &log.desc, &out_));
        // The bytes are kept as they were; the policy flag travels in a flags record of its own.
        ASSERT_EQ(mech.size() + 16u + 8u, out_.length);
        const std::string bytes = Bytes(out_);
        EXPECT_EQ(mech, bytes.substr(0, mech.size()));
        std::string flags = Record(QXAT_PROP_FLAGS, std::string(2, '\0'), 16);
        // The policy flag sits at offset 8 of the added flags record.
        flags[8] = 1;
        EXPECT_EQ(flags, bytes.substr(mech.size(), 16));
        // The log record is 8 bytes: 1 byte of text plus 7 is 8.
        EXPECT_EQ(Record(QXAT_PROP_NEG_LOG, "L", 8), bytes.substr(mech.size() + 16));
        Release();
    }
}

// A log too long for its record keeps its header and the record blocks
// that fit whole, and ends with a line that counts the blocks left out, so
// the application can tell it was cut. A text without blocks is cut at its
// last whole line (or where it must) and counts none.
TEST_F(AddNegPropertiesTest, LogLongerThanARecordEndsWithACountOfTheRecordsLeftOut) {
    // Blocks of a little over 100 bytes each are added until the log exceeds 90000 bytes, and
    // blocks counts them. The width changes with blocks % 7, so block boundaries do not fall at
    // regular offsets.
    std::string log = "\nQXNEGO Negotiation Log\n\n\nPackage: Nimbral\n\n";
    int blocks = 0;
    for (; log.size() <= 90000; ++blocks) {
        log += "Record " + std::to_string(blocks) + ": QXNEGO_accept_sec_context call 1\n   Text:             " +
               std::string(100 + blocks % 7, 'x') + "\n   IsPolicyApplied:  TRUE\n   Elapsed Time:     0 ms\n\n";
    }
    std::string lines;
    // Numbered lines past 70000 bytes form a text with line breaks but no "Record " blocks;
    // unbroken has no line break at all.
    for (int k = 0; lines.size() <= 70000; ++k) lines += "line " + std::to_string(k) + " of a text\n";
    const std::string unbroken(70000, 'z');
    struct Case {
        const std::string& text;
        bool blocks;
    };
    for (const Case& c : {Case{log, true}, Case{lines, false}, Case{unbroken, false}}) {
        HeapBuffer buffer(c.text);
        // Policy 0 and no mechanism records, so the walk must find exactly the flags record and
        // the log record.
        ASSERT_EQ(0u, QXNEGO_INT_AddNegProperties(&minor_, nullptr, 0, &buffer.desc, &out_));
        const auto records = Walk(out_);
        ASSERT_EQ(2u, records.size());
        const PropertyRecordView& r = records[1];
        // 65532 is 65535, the largest 16-bit length, rounded down to a multiple of 4. 65525 is
        // 65532 minus the 7 bytes the length rule adds.
        EXPECT_LE(r.header.length, 65532u);
        EXPECT_LE(r.header.data_length, 65525u);
        // This is the same length rule as for short logs: data size plus 7, rounded up to 4.
        EXPECT_EQ(r.header.length, (r.header.data_length + 7u + 3u) / 4u * 4u);
        const std::string data = Data(r);
        const size_t line_start = data.rfind("*** Negotiation Log cut: ");
        ASSERT_NE(std::string::npos, line_start);
        const std::string kept = data.substr(0, line_start);
        // What is kept before the cut line must be an unchanged prefix of the text.
        EXPECT_EQ(c.text.substr(0, kept.size()), kept);
        // The cut must use most of the record rather than stop at some much earlier boundary.
        EXPECT_GT(kept.size(), 65000u);
        if (c.blocks) {
            // Whole blocks only: what follows the cut is the next block.
            EXPECT_EQ("\n\n", kept.substr(kept.size() - 2));
            EXPECT_EQ(0u, c.text.compare(kept.size(), 7, "Record "));
            int shown = 0;
            // Each block starts right after a newline, including the first one, which follows the
            // header's blank lines. Counting "\nRecord " therefore counts the blocks kept, and
            // blocks - shown is the number the cut line must report.
            for (size_t at = kept.find("\nRecord "); at != std::string::npos; at = kept.find("\nRecord ", at + 1)) ++shown;
            EXPECT_EQ("*** Negotiation Log cut: " + std::to_string(blocks - shown) + " records left out ***\n",
                      data.substr(line_start));
        } else {
            EXPECT_EQ("*** Negotiation Log cut: 0 records left out ***\n", data.substr(line_start));
            // Only the line-broken text, which starts with 'l', has to end at a newline; the
            // unbroken text is cut wherever the limit falls.
            if (c.text[0] == 'l') {
                EXPECT_EQ('\n', kept.back());
            }
        }
        Release();
    }
}

// ---- The entry point over a configured mechanism -------------------------------

int g_inquiries = 0;
// State of the fake mechanism. g_inquiries counts calls to it; g_mech_properties, g_major and
// g_minor are what it answers; g_leave_bytes_on_failure makes it fill the buffer even when it
// fails. The address of g_mech_context is the mechanism context that Complete installs.
std::string g_mech_properties;
gssp_status g_major = 0, g_minor = 0;
bool g_leave_bytes_on_failure = false;
int g_mech_context = 0;

// The entry point must receive the mechanism context of the selected entry and an empty output
// buffer. It copies the configured bytes on success, and on failure only when told to. The plug-in
// therefore has to release bytes that a failing mechanism leaves behind, which TearDown's count of
// live blocks checks.
gssp_status MechProperties(gssp_status* minor, gssp_ctx_id_t ctx, gssp_buffer_t properties) {
    ++g_inquiries;
    EXPECT_EQ(&g_mech_context, ctx);
    EXPECT_EQ(0u, properties->length);
    EXPECT_EQ(nullptr, properties->value);
    if (!GSSP_ERROR(g_major) || g_leave_bytes_on_failure) {
        gssp_buffer_desc in = {g_mech_properties.size(), const_cast<char*>(g_mech_properties.data())};
        gssp_status m = 0;
        EXPECT_EQ(0u, gssp_duplicate_buffer(&m, &in, properties));
    }
    *minor = g_minor;
    return g_major;
}

class UserPropertiesTest : public testing::Test {
protected:
    void SetUp() override {
        test_memory::reset();
        qxgss::ResetFramework();
        qxnego_platform.tick_count = FixedTick;
        qxnego_platform.host_name = FixedHost;
        qxnego_platform.time_text = FixedTime;
        g_inquiries = 0;
        g_major = g_minor = 0;
        g_leave_bytes_on_failure = false;
        // The mechanism's answer is 40 bytes: a user record, a flags record with data bytes 0 and
        // 1 and a second byte of 1, and a name record.
        g_mech_properties =
            Record(QXAT_PROP_USER, "alice", 12) + Flags(2, 0, 1) + Record(QXAT_PROP_MECH_NAME, "MECHA", 12);
        gssp_mech_info with;
        // Zeroing leaves every other entry point null. MECHB therefore has no properties entry at
        // all.
        memset(&with, 0, sizeof with);
        with.inquire_properties_for_user = MechProperties;
        gssp_mech_info without;
        memset(&without, 0, sizeof without);
        Add("MECHA", "1.3.6.1.4.1.99.1", with, {});
        Add("MECHB", "1.3.6.1.4.1.99.2", without, {});
        // QXNEGO negotiates both mechanisms, so the context's list holds two entries.
        Add("QXNEGO", "1.3.6.1.4.1.99.100", without, {{true, "1.3.6.1.4.1.99.1"}, {true, "1.3.6.1.4.1.99.2"}});
        ASSERT_EQ(0u, QXNEGO_configure(&minor_, nullptr, nullptr, nullptr));
        ASSERT_EQ(0u, QXNEGO_INT_CreateNegContext(&minor_, 0, &handle_));
        ctx_ = static_cast<NegContext*>(handle_);
        ASSERT_EQ(2u, ctx_->mech_list.count);
    }

    void TearDown() override {
        // The caller's buffer is released before the context is deleted and the process state
        // dropped. Only after that can no plug-in block remain.
        ReleaseProperties();
        EXPECT_EQ(0u, QXNEGO_delete_sec_context(&minor_, &handle_, nullptr));
        QXNEGO_INT_ReleaseProcessState(&minor_);
        EXPECT_EQ(0, test_memory::live_blocks());
        qxnego_platform = qxnego_platform_default;
        qxgss::ResetFramework();
    }

    static void Add(const char* name, const char* oid, const gssp_mech_info& ep,
                    std::vector<std::pair<bool, std::string>> negotiable) {
        AddPlainMechanism(name, oid, ep, std::move(negotiable));
    }

    // Puts the context in the state a completed negotiation with the named mechanism would leave:
    // completed, with that entry and mechanism selected, holding g_mech_context, and with the
    // policy applied. A name not in the list fails the test.
    void Complete(const char* name) {
        for (uint32_t k = 0; k < ctx_->mech_list.count; ++k) {
            if (std::string(pMechInfo[ctx_->mech_list.entries[k].mech_index].name) != name) continue;
            ctx_->NegState = QXNEGO_NEG_STATE_COMPLETED;
            ctx_->selected_entry_index = (int32_t)k;
            ctx_->selected_mech_index = ctx_->mech_list.entries[k].mech_index;
            ctx_->mech_list.entries[k].context = &g_mech_context;
            ctx_->IsPolicyApplied = 1;
            return;
        }
        FAIL() << name;
    }

    // Renders the context's log as it stands at this moment, for comparison with the log record a
    // call returned.
    std::string RenderedLog() const {
        gssp_buffer_desc text = {0, nullptr};
        gssp_status m = 0;
        EXPECT_EQ(0u, QXNEGO_INT_RenderNegLog(&m, ctx_, &text));
        const std::string s = Bytes(text);
        qxnego_free(text.value);
        return s;
    }

    gssp_status Inquire() {
        // Each request starts from an empty output buffer, as the plug-in's callers are expected
        // to supply.
        ReleaseProperties();
        return QXNEGO_inquire_properties_for_user(&minor_, handle_, &properties_);
    }

    void ReleaseProperties() {
        gssp_status m = 0;
        if (properties_.value) gssp_release_secure_buffer(&m, &properties_);
        properties_ = {0, nullptr};
    }

    void AddLogRecord() {
        gssp_status m = 0;
        // One more log entry, so a log rendered after this differs from one rendered before.
        ASSERT_EQ(0u, QXNEGO_INT_NegLogEntry(&m, "a later step", nullptr, ctx_));
    }

    gssp_status minor_ = 0;
    gssp_ctx_id_t handle_ = nullptr;
    NegContext* ctx_ = nullptr;
    gssp_buffer_desc properties_ = {0, nullptr};
};

TEST_F(UserPropertiesTest, BeforeCompletionAFreshFlagsAndLogBufferEveryTime) {
    for (uint32_t policy : {0u, 1u}) {
        ctx_->IsPolicyApplied = policy;
        const std::string log = RenderedLog();
        ASSERT_EQ(0u, Inquire());
        EXPECT_EQ(kOk, minor_);
        // The expected output is a flags record with the policy value at offset 8, then the log
        // record with length (n+10)/4*4, which is n+7 rounded up to 4. For n = 100, 110/4 = 27,
        // and 27*4 = 108.
        EXPECT_EQ(Record(QXAT_PROP_FLAGS, std::string("\0\0", 2), 16).replace(8, 1, 1, (char)policy) +
                      Record(QXAT_PROP_NEG_LOG, log, (uint16_t)((log.size() + 10) / 4 * 4)),
                  Bytes(properties_));
        // Nothing is cached before completion.
        EXPECT_EQ(nullptr, ctx_->user_properties.value);
        EXPECT_EQ(0u, ctx_->user_properties.length);
        // The next request carries the log of that moment.
        AddLogRecord();
        ASSERT_EQ(0u, Inquire());
        const auto records = Walk(properties_);
        ASSERT_EQ(2u, records.size());
        EXPECT_EQ(RenderedLog(), Data(records[1]));
        // Each request renders the log afresh, so the added entry shows.
        EXPECT_NE(log, Data(records[1]));
    }
    // Before completion the mechanism is never asked.
    EXPECT_EQ(0, g_inquiries);
}

TEST_F(UserPropertiesTest, AfterCompletionTheMechanismsRecordsAreExtendedAndCached) {
    Complete("MECHA");
    const std::string log = RenderedLog();
    ASSERT_EQ(0u, Inquire());
    EXPECT_EQ(kOk, minor_);
    // The mechanism's flags record keeps its bytes 6 and 7, and the policy flag is written at
    // offset 8.
    std::string flags = Flags(2, 0, 1);
    flags[8] = 1;
    EXPECT_EQ(Record(QXAT_PROP_USER, "alice", 12) + flags + Record(QXAT_PROP_MECH_NAME, "MECHA", 12) +
                  Record(QXAT_PROP_NEG_LOG, log, (uint16_t)((log.size() + 10) / 4 * 4)),
              Bytes(properties_));
    const std::string first = Bytes(properties_);
    EXPECT_EQ(first, Bytes(ctx_->user_properties));
    EXPECT_NE(properties_.value, ctx_->user_properties.value);  // the caller's own copy

    // Later steps change neither the answer nor the mechanism's part.
    AddLogRecord();
    // The cached buffer answers the second request even though the log has grown since, and the
    // mechanism is asked only once.
    ASSERT_EQ(0u, Inquire());
    EXPECT_EQ(first, Bytes(properties_));
    EXPECT_EQ(1, g_inquiries);
}

TEST_F(UserPropertiesTest, SelectedMechanismWithoutPropertiesGivesFlagsAndLog) {
    // MECHB has no properties entry, so the answer is built from flags and log alone. It is still
    // cached.
    Complete("MECHB");
    ASSERT_EQ(0u, Inquire());
    const auto records = Walk(properties_);
    ASSERT_EQ((std::vector<uint16_t>{QXAT_PROP_FLAGS, QXAT_PROP_NEG_LOG}), Types(records));
    // Offset 8 of the first record, here the added flags record, carries the policy flag.
    EXPECT_EQ(1, Bytes(properties_)[8]);
    EXPECT_EQ(RenderedLog(), Data(records[1]));
    EXPECT_EQ(Bytes(properties_), Bytes(ctx_->user_properties));
    EXPECT_EQ(0, g_inquiries);
}

TEST_F(UserPropertiesTest, MechanismFailureIsPassedThroughAndNothingIsCached) {
    Complete("MECHA");
    g_major = 0x000D0000u;
    g_minor = 0xE4000042u;
    // Both with and without bytes left by the mechanism, its major and minor statuses come back
    // unchanged, the caller gets no buffer and nothing is cached.
    for (bool leaves_bytes : {false, true}) {
        g_leave_bytes_on_failure = leaves_bytes;
        EXPECT_EQ(0x000D0000u, Inquire());
        EXPECT_EQ(0xE4000042u, minor_);
        EXPECT_EQ(nullptr, properties_.value);
        EXPECT_EQ(0u, properties_.length);
        EXPECT_EQ(nullptr, ctx_->user_properties.value);
    }
    // The next request asks the mechanism again.
    g_major = 0;
    EXPECT_EQ(0u, Inquire());
    // Two failed requests and one successful one account for three inquiries.
    EXPECT_EQ(3, g_inquiries);
}

TEST_F(UserPropertiesTest, SelectionOutsideTheTableOrTheList) {
    Complete("MECHA");
    const int32_t mech = ctx_->selected_mech_index, entry = ctx_->selected_entry_index;
    // Each case puts one index just outside its valid range, -1 or one past the end, while the
    // other stays valid. Each is refused before the mechanism is called.
    const std::pair<int32_t, int32_t> cases[] = {
        {-1, entry}, {(int32_t)MechCount, entry}, {mech, -1}, {mech, (int32_t)ctx_->mech_list.count}};
    for (const auto& c : cases) {
        ctx_->selected_mech_index = c.first;
        ctx_->selected_entry_index = c.second;
        EXPECT_EQ(kFailure, Inquire()) << c.first << "/" << c.second;
        EXPECT_EQ(0xE3000400u, minor_);
        EXPECT_EQ(nullptr, properties_.value);
        EXPECT_EQ(nullptr, ctx_->user_properties.value);
    }
    EXPECT_EQ(0, g_inquiries);
}

TEST_F(UserPropertiesTest, MissingArguments) {
    char sentinel = 's';
    // The sentinel is reset before the test ends, so that TearDown's ReleaseProperties does not
    // try to release it.
    properties_ = {1, &sentinel};
    // A null context handle and a null output give different major statuses. The internal builder
    // uses distinct minor statuses for a null context and a null output.
    EXPECT_EQ(0x01080000u, QXNEGO_inquire_properties_for_user(&minor_, nullptr, &properties_));
    EXPECT_EQ(0xE30003F7u, minor_);
    EXPECT_EQ(0x020D0000u, QXNEGO_inquire_properties_for_user(&minor_, handle_, nullptr));
    EXPECT_EQ(0xE30003F7u, minor_);
    EXPECT_EQ(0x01080000u, QXNEGO_INT_BuildUserProperties(&minor_, nullptr, &properties_));
    EXPECT_EQ(0xE30003F6u, minor_);
    EXPECT_EQ(0x020D0000u, QXNEGO_INT_BuildUserProperties(&minor_, ctx_, nullptr));
    EXPECT_EQ(0xE30003F7u, minor_);
    properties_ = {0, nullptr};
}

TEST_F(UserPropertiesTest, EveryAllocationFailingInTurnFailsCleanly) {
    for (bool completed : {false, true}) {
        if (completed) Complete("MECHA");
        int failures = 0;
        // Allocation n is made to fail, for n = 1, 2 and so on, until a call makes fewer than n
        // allocations. That call saw no injected failure and must succeed.
        for (int n = 1;; ++n) {
            ReleaseProperties();
            const int live = test_memory::live_blocks();
            const int before = test_memory::allocations();
            test_memory::fail_allocation(n);
            const gssp_status major = QXNEGO_inquire_properties_for_user(&minor_, handle_, &properties_);
            // The call made at least n allocations only if the n-th was attempted and therefore
            // failed.
            const bool injected = test_memory::allocations() - before >= n;
            // Injection is switched off so that cleanup in this loop and in TearDown allocates
            // normally.
            test_memory::fail_allocation(0);
            // Whether it fails or not, each call must leave exactly as many live blocks as before,
            // or a cached buffer accounted for below.
            EXPECT_EQ(live, test_memory::live_blocks()) << n;
            if (!injected) {
                ASSERT_EQ(0u, major) << n;
                break;
            }
            if (GSSP_ERROR(major)) {
                ++failures;
                EXPECT_TRUE(minor_ == 0xE30003F8u || minor_ == 0xE30003F9u) << std::hex << minor_;
                EXPECT_EQ(nullptr, properties_.value) << n;
                EXPECT_EQ(nullptr, ctx_->user_properties.value) << n;
            } else {
                // Only a failed shrink of the rendered log may be absorbed.
                EXPECT_FALSE(Walk(properties_).empty());
                if (completed) {
                    gssp_status m = 0;
                    // Dropping the cache makes the next iteration rebuild from the mechanism, so
                    // its allocations happen in the same order and each one gets its turn to fail.
                    gssp_release_secure_buffer(&m, &ctx_->user_properties);
                }
            }
        }
        // Each path has at least two allocations whose failure must reach the caller.
        EXPECT_GE(failures, 2) << completed;
    }
}

}  // namespace
