// The negotiation log: creation, appending, growth, rendering and release,
// over the framework stand-in (its buffer calls and mechanism table) with the
// platform calls fixed, and the plug-in's allocator replaced so that any
// allocation can be made to fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mechanism_status.h"
#include "neg_log.h"
#include "neg_mech.h"
#include "plugin_memory.h"
#include "qxgss/framework.hpp"
#include "qxnego_platform.h"
#include "test_memory.h"

namespace {

// Host name that fixed_host copies out; the header's "Run on:" line shows it.
const char kHost[] = "testhost.example";
// ctime-style text of 25 bytes with its own newline; the header prints it after "Run at:" and then
// adds one more newline to close the header.
const char kTime[] = "Thu Dec 10 14:00:00 2026\n";
// The whole header when both platform calls succeed: the fixed title lines, then the host and time
// lines built from kHost and kTime. Every rendering in these tests starts with it unless a
// platform call is made to fail.
const std::string kHeader = std::string("\nQXNEGO Negotiation Log\n\n\nPackage: Nimbral\nVersion: 15.10.01.00\n") +
                            "Run on:  testhost.example\nRun at:  Thu Dec 10 14:00:00 2026\n\n";
// What follows the header when the log holds no records; its length, 39, is checked below.
const std::string kNoRecords = "\nNo records found in Negotiation Log.\n\n";
const std::string kWarning = "QXNEGO_INT_NegLogEntry: ***WARNING*** No information provided for logging.";

// Major statuses of the log calls. They differ only in their top byte: a plain failure
// (allocation, bad entry), a write failure (no context, no log to append to, no output buffer) and
// a read failure (rendering or releasing without a context or log), as the tests below expect
// them.
const uint32_t kMajorFailure = 0x000D0000u;
const uint32_t kMajorWriteFailure = 0x020D0000u;
const uint32_t kMajorReadFailure = 0x010D0000u;

// The platform as the tests fix it.
uint32_t g_tick = 0;
// Switches that make fixed_host or fixed_time fail, so that the header can be seen to drop their
// lines.
bool g_host_fails = false;
bool g_time_fails = false;

// Replaces the platform's tick counter. Tests set g_tick before each append, so the recorded
// elapsed time is g_tick minus the tick the log was made at.
uint32_t fixed_tick() {
    return g_tick;
}

// Copies kHost into the caller's buffer, which snprintf truncates to `size`; on a forced failure
// it returns -1 and leaves the buffer untouched.
int fixed_host(char* name, size_t size) {
    if (g_host_fails) {
        return -1;
    }
    snprintf(name, size, "%s", kHost);
    return 0;
}

// Same contract as fixed_host, for the time text that follows "Run at:".
int fixed_time(char* text, size_t size) {
    if (g_time_fails) {
        return -1;
    }
    snprintf(text, size, "%s", kTime);
    return 0;
}

// Raw OID bytes. The first set is shared by every entry Entry builds; the second is the peer
// entry's own OID in the scripted sequence.
unsigned char kKrbOidBytes[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x12, 0x01, 0x02, 0x02};
unsigned char kPeerOidBytes[] = {0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x02, 0x0a};
// Descriptor over kKrbOidBytes; its length is the byte count, so an entry pointing here passes the
// append's OID checks.
gssp_OID_desc kKrbOid = {sizeof kKrbOidBytes, kKrbOidBytes};

// Each test gets a fresh log in ctx_, a two-mechanism framework table and fixed platform calls.
// The fixture undoes all three in TearDown, so tests can change any of them.
class NegLogTest : public testing::Test {
protected:
    // Resetting the test allocator first makes live_blocks count only what this test allocates.
    void SetUp() override {
        test_memory::reset();
        // The global table is saved here and restored in TearDown, so other suites see it
        // unchanged.
        saved_count_ = MechCount;
        saved_info_ = pMechInfo;
        // Zeroed entries have no entry points. Only the names matter to the log: index 0 renders
        // as QXKRB and index 1 as QXTEST.
        memset(mechs_, 0, sizeof mechs_);
        mechs_[0].name = "QXKRB";
        mechs_[1].name = "QXTEST";
        MechCount = 2;
        pMechInfo = mechs_;
        // The log is made at tick 1000, so the creation test expects start_time 1000 and a later
        // tick of 1005 renders as 5 ms.
        g_tick = 1000;
        g_host_fails = false;
        g_time_fails = false;
        // The hooks go in before the log is made, so InitNegLog takes its start time from
        // fixed_tick; qxnego_platform_default puts the real calls back.
        qxnego_platform.tick_count = fixed_tick;
        qxnego_platform.host_name = fixed_host;
        qxnego_platform.time_text = fixed_time;
        // A zeroed context made initiator with both states Incomplete gives the default lines of
        // each block ("Incomplete", "FALSE", call 1) unless a test changes them.
        memset(&ctx_, 0, sizeof ctx_);
        ctx_.IsInitiator = 1;
        ctx_.NegState = QXNEGO_NEG_STATE_INCOMPLETE;
        ctx_.NegStateFromPeer = QXNEGO_NEG_STATE_INCOMPLETE;
        // InitNegLog allocates the record array here; every test starts with count 0 and room for
        // 64.
        ASSERT_EQ(0u, QXNEGO_INT_InitNegLog(&minor_, &ctx_));
    }

    // Releasing must succeed even after a test released and re-created the log itself. Afterwards
    // no block made by the plug-in's allocator may remain.
    void TearDown() override {
        EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor_, &ctx_));
        EXPECT_EQ(0, test_memory::live_blocks());
        qxnego_platform = qxnego_platform_default;
        MechCount = saved_count_;
        pMechInfo = saved_info_;
    }

    // A zeroed entry whose OID is kKrbOid. `index` picks the mechanism name in the rendering, and
    // the status fields and status text stay zero unless a test sets them.
    static NegMechEntry Entry(int32_t index, uint32_t state, uint32_t reason) {
        NegMechEntry e;
        memset(&e, 0, sizeof e);
        e.oid = &kKrbOid;
        e.mech_index = index;
        e.MechState = state;
        e.MechReason = reason;
        return e;
    }

    // Appends and requires success with 0x230003E8, the minor every successful log call gives in
    // these tests. Being in a void helper, a failing ASSERT returns only from Append, and the test
    // goes on.
    void Append(const char* text, const NegMechEntry* entry) {
        gssp_status minor = 0;
        ASSERT_EQ(0u, QXNEGO_INT_NegLogEntry(&minor, text, entry, &ctx_));
        ASSERT_EQ(0x230003E8u, minor);
    }

    // The text is copied out by the returned length, not up to a NUL. It is freed with qxnego_free
    // because the plug-in's allocator made the buffer.
    std::string Render() {
        gssp_buffer_desc out = {0, nullptr};
        gssp_status minor = 0;
        EXPECT_EQ(0u, QXNEGO_INT_RenderNegLog(&minor, &ctx_, &out));
        EXPECT_EQ(0x230003E8u, minor);
        std::string text(static_cast<const char*>(out.value), static_cast<size_t>(out.length));
        qxnego_free(out.value);
        return text;
    }

    // The log's own state, to see that a failure changed nothing.
    struct Snapshot {
        // Count, room and array address, to show that a failed call neither grew nor moved the
        // array.
        uint32_t count;
        uint32_t capacity;
        NegLogRecord* records;
        // The full rendering at the time of the snapshot.
        std::string text;
    };
    // Render allocates and frees its buffer, so taking a snapshot leaves live_blocks as it was.
    Snapshot Take() {
        return {ctx_.log.count, ctx_.log.capacity, ctx_.log.records, Render()};
    }
    // Checks the fields, the array address and the rendering. It also checks that every slot past
    // count is still all zero, so a failed append that half-filled the next slot shows.
    void ExpectUnchanged(const Snapshot& before) {
        EXPECT_EQ(before.count, ctx_.log.count);
        EXPECT_EQ(before.capacity, ctx_.log.capacity);
        EXPECT_EQ(before.records, ctx_.log.records);
        EXPECT_EQ(before.text, Render());
        const NegLogRecord zero = {};
        for (uint32_t i = ctx_.log.count; i < ctx_.log.capacity; ++i) {
            ASSERT_EQ(0, memcmp(&zero, &ctx_.log.records[i], sizeof zero)) << "record " << i;
        }
    }

    // The table pMechInfo points at during each test; with only two entries, index 7 lies outside
    // it.
    gssp_mech_info mechs_[2];
    uint32_t saved_count_ = 0;
    gssp_mech_info* saved_info_ = nullptr;
    NegContext ctx_;
    gssp_status minor_ = 0;
};

// Reads the whole file in binary chunks, so line endings compare byte for byte. If the file will
// not open, the test fails here and gets an empty text, so the later comparison fails as well.
std::string ReadFixture(const char* path) {
    std::string text;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return text;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, n);
    }
    fclose(f);
    return text;
}

// The platform's own calls: a host name, ctime's 25-byte text with its
// newline, and a tick counter that moves forward.
TEST(NegLogPlatform, RealCallsGiveHostTimeAndTicks) {
    // These are the real platform calls from qxnego_platform_default, not the fixed ones the
    // fixture installs.
    char host[QXNEGO_HOST_NAME_SIZE] = {0};
    ASSERT_EQ(0, qxnego_platform_default.host_name(host, sizeof host));
    EXPECT_GT(strlen(host), 0u);
    char now[QXNEGO_TIME_TEXT_SIZE] = {0};
    ASSERT_EQ(0, qxnego_platform_default.time_text(now, sizeof now));
    // 24 characters of date text plus the newline.
    ASSERT_EQ(25u, strlen(now)) << now;
    EXPECT_EQ('\n', now[24]);
    uint32_t a = qxnego_platform_default.tick_count();
    uint32_t b = qxnego_platform_default.tick_count();
    // Unsigned 32-bit subtraction, so a counter wrap between the two reads still gives a small
    // difference.
    EXPECT_LT(b - a, 10000u);
}

// ---- Creation ----------------------------------------------------------------

TEST_F(NegLogTest, CreatedEmptyWithRoomFor64AndTheStartTime) {
    // Nothing appended yet: the array exists with room for 64, and the start time is the fixture's
    // tick.
    EXPECT_EQ(0u, ctx_.log.count);
    EXPECT_EQ(64u, ctx_.log.capacity);
    EXPECT_NE(nullptr, ctx_.log.records);
    EXPECT_EQ(1000u, ctx_.log.start_time);
}

TEST_F(NegLogTest, CreationFailures) {
    gssp_status minor = 0;
    // Without a context there is nothing to write into, hence the write-failure major.
    EXPECT_EQ(kMajorWriteFailure, QXNEGO_INT_InitNegLog(&minor, nullptr));
    EXPECT_EQ(0xE3000400u, minor);

    NegContext other;
    memset(&other, 0, sizeof other);
    // The only allocation of InitNegLog is the record array. When it fails, the context is left
    // with no array and zero capacity.
    test_memory::fail_allocation(1);
    EXPECT_EQ(kMajorFailure, QXNEGO_INT_InitNegLog(&minor, &other));
    EXPECT_EQ(0xE30003F9u, minor);
    EXPECT_EQ(nullptr, other.log.records);
    EXPECT_EQ(0u, other.log.capacity);
    // Such a context has no log: appending and rendering say so.
    EXPECT_EQ(kMajorWriteFailure, QXNEGO_INT_NegLogEntry(&minor, "x", nullptr, &other));
    EXPECT_EQ(0xE300040Au, minor);
    // `out` is preset to a nonzero length and a pointer, to see that a failed rendering clears
    // both.
    gssp_buffer_desc out = {7, &other};
    EXPECT_EQ(kMajorReadFailure, QXNEGO_INT_RenderNegLog(&minor, &other, &out));
    EXPECT_EQ(0xE300040Au, minor);
    EXPECT_EQ(0u, out.length);
    EXPECT_EQ(nullptr, out.value);
    // Releasing a context that never got a log still succeeds.
    EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor, &other));
}

// ---- Rendering -------------------------------------------------------------

TEST_F(NegLogTest, ScriptedSequenceRendersAsTheFixture) {
    // Every later append sets g_tick first; the fixture expects elapsed times counted from the
    // log's start at tick 1000.
    NegMechEntry krb = Entry(0, QXNEGO_MECH_STATE_AVAILABLE, QXNEGO_MECH_REASON_AVAILABLE);
    Append(QXNEGO_LOG_MECH_AVAILABLE, &krb);
    g_tick = 1005;
    Append(QXNEGO_LOG_ACQUIRE_SUCCEEDED, &krb);
    g_tick = 1017;
    // No text and no entry: the record is still appended, with the warning text in place of the
    // missing text.
    Append(nullptr, nullptr);

    g_tick = 1020;
    const char failure_text[] = "No credentials cache found";
    krb.MechState = QXNEGO_MECH_STATE_REJECTED;
    krb.MechReason = QXNEGO_MECH_REASON_GSSAPI_ERROR;
    krb.major_status = 0x000D0000u;
    krb.minor_status = 0xE1000067u;
    // A length-counted text with no NUL of its own; the record must copy exactly that many bytes.
    krb.status_text.length = strlen(failure_text);  // no NUL of its own counted
    krb.status_text.value = const_cast<char*>(failure_text);
    Append(QXNEGO_LOG_INIT_FAILED, &krb);

    g_tick = 1021;
    NegMechEntry test = Entry(1, QXNEGO_MECH_STATE_REJECTED, QXNEGO_MECH_REASON_GSSAPI_ERROR);
    test.major_status = 0x00090000u;
    test.minor_status = 0x23000400u;
    Append(QXNEGO_LOG_INIT_FAILED, &test);

    // The second init call: the server has applied its policy and completed.
    ctx_.call_counter = 1;
    ctx_.IsPolicyApplied = 1;
    ctx_.NegStateFromPeer = QXNEGO_NEG_STATE_COMPLETED;
    g_tick = 1100;
    // Index -1 names no table entry, and the entry's oid points at its own_oid copy of the peer
    // bytes.
    NegMechEntry peer = Entry(-1, QXNEGO_MECH_STATE_REJECTED, QXNEGO_MECH_REASON_NOT_AT_CLIENT);
    peer.own_oid.length = sizeof kPeerOidBytes;
    peer.own_oid.elements = kPeerOidBytes;
    peer.oid = &peer.own_oid;
    Append(QXNEGO_LOG_PEER_MECH_REJECTED, &peer);

    g_tick = 1250;
    ctx_.NegState = QXNEGO_NEG_STATE_COMPLETED;
    test.MechState = QXNEGO_MECH_STATE_SELECTED;
    test.MechReason = QXNEGO_MECH_REASON_RANK;
    test.IsCtxEstablished = 1;
    Append(nullptr, &test);

    g_tick = 1251;
    // State, reason and negotiation values set directly instead of through the named constants;
    // the fixture fixes how these render.
    test.MechState = 0;
    test.MechReason = 9;
    ctx_.NegState = 5;
    ctx_.NegStateFromPeer = 0;
    Append(QXNEGO_LOG_MECH_SELECTED, &test);

    // The server's side.
    ctx_.IsInitiator = 0;
    ctx_.call_counter = 2;
    ctx_.IsPolicyApplied = 0;
    ctx_.NegState = QXNEGO_NEG_STATE_REQUEST_MIC;
    ctx_.NegStateFromPeer = QXNEGO_NEG_STATE_REJECT;
    // 71000 minus the start of 1000 renders as 70000 ms.
    g_tick = 71000;
    Append(QXNEGO_LOG_POLICY_NO_USER, nullptr);

    // A mechanism index outside the framework's table prints the OID.
    g_tick = 71001;
    // Index 7 is past the two-entry table, so the block prints the OID.
    NegMechEntry stray = Entry(7, QXNEGO_MECH_STATE_AVAILABLE, QXNEGO_MECH_REASON_AVAILABLE);
    Append(QXNEGO_LOG_PEER_MECH_STATE, &stray);

    std::string expected = ReadFixture(QXNEGO_NEG_LOG_FIXTURE);
    std::string text = Render();
    EXPECT_EQ(expected, text);
    // Comparing sizes too gives a short message when the texts differ only in length.
    EXPECT_EQ(expected.size(), text.size());
    // Rendering changes nothing: a second rendering is the same.
    EXPECT_EQ(text, Render());
}

TEST_F(NegLogTest, EmptyLogRendersTheHeaderAndTheNoRecordsText) {
    std::string text = Render();
    EXPECT_EQ(kHeader + kNoRecords, text);
    // The constant's length is pinned so the text cannot change unnoticed.
    EXPECT_EQ(39u, kNoRecords.size());
}

// The header's host and time lines appear only when the platform gave them.
TEST_F(NegLogTest, HeaderLinesFollowWhatThePlatformGives) {
    const std::string top = "\nQXNEGO Negotiation Log\n\n\nPackage: Nimbral\nVersion: 15.10.01.00\n";
    const std::string host = "Run on:  testhost.example\n";
    const std::string time = "Run at:  Thu Dec 10 14:00:00 2026\n\n";
    struct Case {
        bool host_fails;
        bool time_fails;
        std::string header;
    } cases[] = {
        {false, false, top + host + time},
        {true, false, top + time},
        {false, true, top + host},
        {true, true, top},
    };
    // Each case renders the same empty log; only the header's host and time lines come and go.
    for (const Case& c : cases) {
        g_host_fails = c.host_fails;
        g_time_fails = c.time_fails;
        EXPECT_EQ(c.header + kNoRecords, Render()) << c.host_fails << c.time_fails;
    }
}

// The elapsed time is the tick counter's difference in 32 bits: a counter
// that wrapped since the log was made still gives the time passed, and
// large values print unsigned on every platform.
TEST_F(NegLogTest, ElapsedTimeIn32Bits) {
    // 0xFFFFFF00 to 0x100 is 0x100 + 0x100 = 512 ms across the wrap. 0xFFFFFFFF to 0xFFFFFFFE is
    // one tick short of a full wrap, 4294967295 ms. 3000000000 is above the signed 32-bit range.
    struct Case {
        uint32_t start;
        uint32_t now;
        const char* line;
    } cases[] = {
        {0xFFFFFF00u, 0x00000100u, "   Elapsed Time:     512 ms\n"},
        {0xFFFFFFFFu, 0xFFFFFFFEu, "   Elapsed Time:     4294967295 ms\n"},
        {5u, 3000000005u, "   Elapsed Time:     3000000000 ms\n"},
        {77u, 77u, "   Elapsed Time:     0 ms\n"},
    };
    for (const Case& c : cases) {
        // Each case appends one more record and checks only the last block; start_time is read
        // when a record is appended, so it can be set after creation.
        ctx_.log.start_time = c.start;
        g_tick = c.now;
        Append("step", nullptr);
        std::string text = Render();
        // A block ends with its elapsed line and then a blank line.
        std::string tail = std::string(c.line) + "\n";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << c.start << " " << c.now;
    }
}

// The GSS status lines come with reason 2 only, the text line only when
// there is a text.
TEST_F(NegLogTest, StatusLinesOnlyForGssapiErrors) {
    const char status_text[] = "bad";
    struct Case {
        uint32_t reason;
        bool with_text;
        const char* lines;
    } cases[] = {
        {QXNEGO_MECH_REASON_GSSAPI_ERROR, true,
         "   MechReason:       GSSAPI Error\n   GSS MajorStatus:  000D0000\n   GSS MinorStatus:  E30003F3\n"
         "   GSS MinorStatusText:  bad\n   IsCtxEstablished: FALSE\n"},
        {QXNEGO_MECH_REASON_GSSAPI_ERROR, false,
         "   MechReason:       GSSAPI Error\n   GSS MajorStatus:  000D0000\n   GSS MinorStatus:  E30003F3\n"
         "   IsCtxEstablished: FALSE\n"},
        {QXNEGO_MECH_REASON_POLICY, true, "   MechReason:       Due to Policy\n   IsCtxEstablished: FALSE\n"},
        {QXNEGO_MECH_REASON_SSO_REQUIRED, false,
         "   MechReason:       Single Sign-On Required\n   IsCtxEstablished: FALSE\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh log (released and re-created below), so find sees only this
        // case's record.
        NegMechEntry e = Entry(0, QXNEGO_MECH_STATE_REJECTED, c.reason);
        e.major_status = 0x000D0000u;
        e.minor_status = 0xE30003F3u;
        if (c.with_text) {
            // "bad" has three bytes; the length carries no NUL.
            e.status_text.length = 3;
            e.status_text.value = const_cast<char*>(status_text);
        }
        Append("step", &e);
        std::string text = Render();
        EXPECT_NE(std::string::npos, text.find(std::string("   MechState:        Rejected\n") + c.lines))
            << c.reason << " " << c.with_text << "\n" << text;
        EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor_, &ctx_));
        ASSERT_EQ(0u, QXNEGO_INT_InitNegLog(&minor_, &ctx_));
    }
}

// The OID text: two hex digits per byte joined by ".", at most 127
// characters (42 bytes); a record whose OID has no length prints that it
// cannot be printed.
TEST_F(NegLogTest, OidText) {
    // 50 bytes, more than the 42 whose text fits in 127 characters.
    unsigned char long_oid[50];
    for (size_t i = 0; i < sizeof long_oid; ++i) {
        long_oid[i] = (unsigned char)(0xA0 + i);
    }
    NegMechEntry e = Entry(-1, QXNEGO_MECH_STATE_AVAILABLE, QXNEGO_MECH_REASON_AVAILABLE);
    e.own_oid.length = sizeof long_oid;
    e.own_oid.elements = long_oid;
    e.oid = &e.own_oid;
    Append("long", &e);
    std::string expected = "   Mechanism OID:    a0";
    // Byte 1 of the 42 onward adds ".xx": 2 + 41 × 3 = 125 characters. A 43rd byte would make 128.
    for (int i = 1; i < 42; ++i) {
        char part[4];
        snprintf(part, sizeof part, ".%02x", 0xA0 + i);
        expected += part;
    }
    EXPECT_EQ(2u + 41u * 3u, expected.size() - strlen("   Mechanism OID:    "));
    std::string text = Render();
    EXPECT_NE(std::string::npos, text.find(expected + "\n")) << text;

    // Only a record made by hand can have bytes and no length.
    ctx_.log.records[0].mech_oid.length = 0;
    text = Render();
    EXPECT_NE(std::string::npos, text.find("   Mechanism OID:    <Unable to print OID>\n   MechState:")) << text;
    // The length is put back, so the record is as the append made it when TearDown releases the
    // log.
    ctx_.log.records[0].mech_oid.length = sizeof long_oid;
}

// A block holds at most 4096 bytes and ends at the last line that fits.
TEST_F(NegLogTest, BlockEndsAtTheLastLineThatFits) {
    // 41 bytes; the checks below count on that length.
    const std::string record_line = "Record 0: QXNEGO_init_sec_context call 1\n";
    const std::string text_prefix = "   Text:             ";
    // A text line that fills the block exactly: nothing else follows.
    std::string exact(4096 - record_line.size() - text_prefix.size() - 1, 'x');
    Append(exact.c_str(), nullptr);
    EXPECT_EQ(kHeader + record_line + text_prefix + exact + "\n", Render());

    // One byte more and the text line does not fit: the block is its first line.
    EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor_, &ctx_));
    ASSERT_EQ(0u, QXNEGO_INT_InitNegLog(&minor_, &ctx_));
    // One byte more: the text line no longer fits, so the block holds only its record line, and
    // "Record 1" follows at once.
    std::string over = exact + "y";
    Append(over.c_str(), nullptr);
    Append("next", nullptr);
    std::string text = Render();
    EXPECT_EQ(kHeader + record_line + "Record 1: QXNEGO_init_sec_context call 1\n", text.substr(0, kHeader.size() +
                                                                                       record_line.size() + 41));
    EXPECT_NE(std::string::npos, text.find("   Text:             next\n"));

    // A status text longer than a block ends its block before it.
    EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor_, &ctx_));
    ASSERT_EQ(0u, QXNEGO_INT_InitNegLog(&minor_, &ctx_));
    // 10000 bytes, more than a whole block.
    std::string huge(10000, 'z');
    NegMechEntry e = Entry(0, QXNEGO_MECH_STATE_REJECTED, QXNEGO_MECH_REASON_GSSAPI_ERROR);
    e.status_text.length = huge.size();
    e.status_text.value = &huge[0];
    Append("step", &e);
    // The record keeps only enough of it to know that it is too long.
    EXPECT_EQ(4097u, ctx_.log.records[0].minor_status_text.length);
    text = Render();
    EXPECT_EQ(std::string::npos, text.find("MinorStatusText"));
    // The GSS MinorStatus line is 30 bytes and ends the rendering. The status-text line and
    // everything after it in the block are gone.
    EXPECT_EQ("   GSS MinorStatus:  00000000\n", text.substr(text.size() - 30));
}

// ---- Growth ----------------------------------------------------------------

TEST_F(NegLogTest, DoublesFrom64) {
    // The room doubles only when the count would pass it: 64 records fit in 64, and the 65th makes
    // it 128.
    struct Step {
        uint32_t records;
        uint32_t capacity;
    } steps[] = {{64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256}, {257, 512}};
    uint32_t appended = 0;
    for (const Step& s : steps) {
        while (appended < s.records) {
            char text[32];
            snprintf(text, sizeof text, "step %u", appended);
            NegMechEntry e = Entry(0, QXNEGO_MECH_STATE_AVAILABLE, QXNEGO_MECH_REASON_AVAILABLE);
            // With g_tick set to 1000 plus the index, each record's elapsed_ms equals its index;
            // the check after the moves relies on that.
            g_tick = 1000 + appended;
            Append(text, &e);
            ++appended;
        }
        EXPECT_EQ(s.records, ctx_.log.count);
        EXPECT_EQ(s.capacity, ctx_.log.capacity);
    }
    // Every record survived the moves, in order.
    for (uint32_t i = 0; i < ctx_.log.count; ++i) {
        char text[32];
        snprintf(text, sizeof text, "step %u", i);
        ASSERT_STREQ(text, ctx_.log.records[i].text);
        ASSERT_EQ(i, ctx_.log.records[i].elapsed_ms);
    }
    // The rendered length is the header plus every block and nothing else.
    std::string text = Render();
    size_t expected_length = kHeader.size();
    for (uint32_t i = 0; i < ctx_.log.count; ++i) {
        char block[1024];
        // Expected block of one record: entry index 0, the default context and the index as its
        // elapsed time.
        int n = snprintf(block, sizeof block,
                         "Record %u: QXNEGO_init_sec_context call 1\n   Text:             step %u\n"
                         "   Mechanism:        QXKRB\n   MechState:        Available\n"
                         "   MechReason:       Available\n   IsCtxEstablished: FALSE\n"
                         "   IsPolicyApplied:  FALSE\n   NegState:         Incomplete\n"
                         "   NegStateFromPeer: Incomplete\n   Elapsed Time:     %u ms\n\n",
                         i, i, i);
        ASSERT_EQ(std::string(block, n), text.substr(expected_length, n)) << i;
        expected_length += n;
    }
    EXPECT_EQ(expected_length, text.size());
}

// Growing the array can fail: the append fails, nothing is written beyond
// the array, and the log stays whole (it renders, takes the next append and
// releases).
TEST_F(NegLogTest, FailedGrowthLeavesTheLogWhole) {
    // Exactly 64 records fill the first array, so the next append has to grow it.
    for (int i = 0; i < 64; ++i) {
        Append("step", nullptr);
    }
    Snapshot before = Take();
    // The growth is the first allocation of that append, so failing allocation 1 makes it fail.
    test_memory::fail_allocation(1);
    gssp_status minor = 0;
    NegMechEntry e = Entry(0, QXNEGO_MECH_STATE_AVAILABLE, QXNEGO_MECH_REASON_AVAILABLE);
    EXPECT_EQ(kMajorFailure, QXNEGO_INT_NegLogEntry(&minor, "one too many", &e, &ctx_));
    // The same minor as a failed render allocation.
    EXPECT_EQ(0xE30003F8u, minor);
    ExpectUnchanged(before);

    // With allocation working again, the next append grows the room to 128 and lands in slot 64.
    Append("after", &e);
    EXPECT_EQ(65u, ctx_.log.count);
    EXPECT_EQ(128u, ctx_.log.capacity);
    EXPECT_STREQ("after", ctx_.log.records[64].text);
}

// The log stops at its cap: the append that reaches it keeps the record that
// says so instead of its own (text and entry alike), and every later append,
// even one that would fail, succeeds without changing anything. The room
// never passes the cap, and the rendering ends with that record.
TEST_F(NegLogTest, StopsAtItsCapWithOneRecordSayingSo) {
    const uint32_t cap = QXNEGO_NEG_LOG_MAX_RECORDS;
    NegMechEntry e = Entry(0, QXNEGO_MECH_STATE_AVAILABLE, QXNEGO_MECH_REASON_AVAILABLE);
    // Fill to one below the cap, so the next append is the one that reaches it.
    for (uint32_t i = 0; i + 1 < cap; ++i) {
        Append("step", &e);
    }
    ASSERT_EQ(cap - 1, ctx_.log.count);
    Append("the last one", &e);
    ASSERT_EQ(cap, ctx_.log.count);
    EXPECT_EQ(cap, ctx_.log.capacity);
    const NegLogRecord& last = ctx_.log.records[cap - 1];
    EXPECT_STREQ(QXNEGO_LOG_FULL, last.text);
    // The cap record copies nothing from the caller's entry.
    EXPECT_EQ(nullptr, last.mech_oid.elements);

    Snapshot before = Take();
    NegMechEntry no_oid = e;
    no_oid.oid = nullptr;
    const struct {
        const char* text;
        const NegMechEntry* entry;
        int fail_allocation;
    } later[] = {{"more", &e, 0}, {nullptr, nullptr, 0}, {"more", &no_oid, 0}, {"more", &e, 1}};
    for (const auto& a : later) {
        test_memory::fail_allocation(a.fail_allocation);
        gssp_status minor = 0;
        EXPECT_EQ(0u, QXNEGO_INT_NegLogEntry(&minor, a.text, a.entry, &ctx_));
        EXPECT_EQ(0x230003E8u, minor);
        test_memory::fail_allocation(0);
        ExpectUnchanged(before);
    }
    const std::string text = before.text;
    const std::string tail = std::string("   Text:             ") + QXNEGO_LOG_FULL + "\n";
    // Searching after the last "Record " shows the cap text is in the final block.
    EXPECT_NE(std::string::npos, text.find(tail, text.rfind("Record ")));
}

// ---- Append failures ---------------------------------------------------------

TEST_F(NegLogTest, FailedAppendsChangeNothing) {
    // Static, so the descriptors and the text stay valid for every case.
    static unsigned char byte = 0x2a;
    static gssp_OID_desc no_length = {0, &byte};
    static gssp_OID_desc no_bytes = {1, nullptr};
    // A status text whose copy the framework fails to allocate.
    static char some[] = "abc";
    struct Case {
        const char* name;
        const char* text;
        bool with_entry;
        gssp_OID oid;
        uint64_t status_length;
        int fail_allocation;
        uint32_t minor;
        uint32_t major;
    } cases[] = {
        {"oid missing", "t", true, nullptr, 0, 0, 0xE30003F4u, kMajorFailure},
        {"oid without length", "t", true, &no_length, 0, 0, 0xE30003F4u, kMajorFailure},
        {"oid without bytes", nullptr, true, &no_bytes, 0, 0, 0xE30003F4u, kMajorFailure},
        {"text copy fails", "t", false, nullptr, 0, 1, 0xE30003F8u, kMajorFailure},
        {"warning copy fails", nullptr, false, nullptr, 0, 1, 0xE30003F8u, kMajorFailure},
        {"text copy fails with entry", "t", true, &kKrbOid, 0, 1, 0xE30003F8u, kMajorFailure},
        {"status text copy fails", "t", true, &kKrbOid, 3, 0, 0, 0},
    };
    // One record before the cases, so the expected live blocks are its text and the array.
    Append("first", nullptr);
    for (const Case& c : cases) {
        Snapshot before = Take();
        NegMechEntry e = Entry(0, QXNEGO_MECH_STATE_REJECTED, QXNEGO_MECH_REASON_GSSAPI_ERROR);
        e.oid = c.oid;
        e.status_text.length = c.status_length;
        e.status_text.value = c.status_length ? some : nullptr;
        uint32_t expected_minor = c.minor;
        uint32_t expected_major = c.major;
        // A status text is copied by the framework's buffer call. Making one copy fail first gives
        // the framework's own statuses; the failure is then armed again for the append, which must
        // return them unchanged.
        if (c.status_length != 0) {
            // The framework's own status passes through.
            gssp_buffer_desc copy = {0, nullptr};
            qxgss::FailAllocation(1);
            expected_major = gssp_duplicate_buffer(&expected_minor, &e.status_text, &copy);
            ASSERT_NE(0u, expected_major);
            qxgss::FailAllocation(1);
        }
        test_memory::fail_allocation(c.fail_allocation);
        gssp_status minor = 0;
        EXPECT_EQ(expected_major, QXNEGO_INT_NegLogEntry(&minor, c.text, c.with_entry ? &e : nullptr, &ctx_))
            << c.name;
        EXPECT_EQ(expected_minor, minor) << c.name;
        test_memory::fail_allocation(0);
        qxgss::FailAllocation(0);
        ExpectUnchanged(before);
        // Nothing a failed append allocated remains.
        EXPECT_EQ(2, test_memory::live_blocks()) << c.name;  // the array and the first record's text
    }
}

TEST_F(NegLogTest, NoContext) {
    gssp_status minor = 0;
    EXPECT_EQ(kMajorWriteFailure, QXNEGO_INT_NegLogEntry(&minor, "t", nullptr, nullptr));
    EXPECT_EQ(0xE3000400u, minor);
    gssp_buffer_desc out = {3, &minor};
    EXPECT_EQ(kMajorReadFailure, QXNEGO_INT_RenderNegLog(&minor, nullptr, &out));
    EXPECT_EQ(0xE3000400u, minor);
    EXPECT_EQ(0u, out.length);
    EXPECT_EQ(nullptr, out.value);
    EXPECT_EQ(kMajorReadFailure, QXNEGO_INT_ReleaseNegLog(&minor, nullptr));
    EXPECT_EQ(0xE3000400u, minor);
    // A context with a log but no output buffer is refused as a write failure.
    EXPECT_EQ(kMajorWriteFailure, QXNEGO_INT_RenderNegLog(&minor, &ctx_, nullptr));
    EXPECT_EQ(0xE30003FAu, minor);
    // A null minor pointer is allowed everywhere.
    EXPECT_EQ(0u, QXNEGO_INT_NegLogEntry(nullptr, "t", nullptr, &ctx_));
    EXPECT_EQ(kMajorWriteFailure, QXNEGO_INT_NegLogEntry(nullptr, "t", nullptr, nullptr));
}

// ---- Render failures ---------------------------------------------------------

TEST_F(NegLogTest, RenderWithoutMemory) {
    Append("step", nullptr);
    const std::string expected = Render();

    gssp_status minor = 0;
    gssp_buffer_desc out = {0, nullptr};
    // Render's first allocation, the working buffer, fails, and the output stays empty.
    test_memory::fail_allocation(1);
    EXPECT_EQ(kMajorFailure, QXNEGO_INT_RenderNegLog(&minor, &ctx_, &out));
    EXPECT_EQ(0xE30003F8u, minor);
    EXPECT_EQ(0u, out.length);
    EXPECT_EQ(nullptr, out.value);

    // The exact-size copy fails: the larger buffer serves, with the same text.
    test_memory::fail_allocation(2);
    EXPECT_EQ(0u, QXNEGO_INT_RenderNegLog(&minor, &ctx_, &out));
    EXPECT_EQ(0x230003E8u, minor);
    EXPECT_EQ(expected, std::string(static_cast<const char*>(out.value), static_cast<size_t>(out.length)));
    qxnego_free(out.value);
}

// ---- Release -------------------------------------------------------------------

TEST_F(NegLogTest, ReleaseFreesEveryRecordAndLeavesNoLog) {
    const char status_text[] = "status";
    NegMechEntry e = Entry(0, QXNEGO_MECH_STATE_REJECTED, QXNEGO_MECH_REASON_GSSAPI_ERROR);
    e.status_text.length = 6;
    e.status_text.value = const_cast<char*>(status_text);
    // 70 records force one growth past 64. Null and given texts alternate, so both kinds of copied
    // text get released.
    for (int i = 0; i < 70; ++i) {
        Append(i % 2 ? "step" : nullptr, &e);
    }
    // The record owns its copy of the status text, so release has to free it.
    ASSERT_NE(status_text, ctx_.log.records[0].minor_status_text.value);  // a copy of its own
    gssp_status minor = 0;
    EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor, &ctx_));
    EXPECT_EQ(0x230003E8u, minor);
    EXPECT_EQ(0u, ctx_.log.count);
    EXPECT_EQ(nullptr, ctx_.log.records);
    EXPECT_EQ(0, test_memory::live_blocks());
    // Released twice is harmless; appending afterwards finds no log.
    EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor, &ctx_));
    EXPECT_EQ(kMajorWriteFailure, QXNEGO_INT_NegLogEntry(&minor, "late", nullptr, &ctx_));
    EXPECT_EQ(0xE300040Au, minor);
}

}  // namespace
