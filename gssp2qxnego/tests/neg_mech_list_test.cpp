// The negotiation mechanism list over the framework stand-in: building and
// ordering the process-wide list, copying it into a context, state changes,
// the selection rule, merging the peer's reports and release, with the
// plug-in's allocator replaced so that any allocation can be made to fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mechanism_status.h"
#include "neg_log.h"
#include "neg_mech.h"
#include "neg_mech_list.h"
#include "plugin_memory.h"
#include "process_state.h"
#include "qxgss/framework.hpp"
#include "test_memory.h"

namespace {

// The codes the tests compare against, used as given: kOk is the minor status a successful call
// leaves, kFailure the general major failure, kWriteFailure the major status where an argument the
// call fills in is null, and kReadFailure where an argument it reads is null or, for the
// selection, holds no list.
const uint32_t kOk = 0x230003E8u;
const uint32_t kFailure = 0x000D0000u;
const uint32_t kWriteFailure = 0x020D0000u;
const uint32_t kReadFailure = 0x010D0000u;

// Short names for the three entry states, so each row of the case tables fits on one line.
enum { AV = QXNEGO_MECH_STATE_AVAILABLE, SEL = QXNEGO_MECH_STATE_SELECTED, REJ = QXNEGO_MECH_STATE_REJECTED };

// The test mechanisms' release calls, counted; one can be made to fail.
int g_release_cred = 0, g_delete_context = 0, g_release_name = 0;
// When set, every credential release reports failure; the release test uses it to check that the
// list release goes on and passes the minor status back.
bool g_release_cred_fails = false;

// Counts each call and clears the handle as release calls do; on the forced failure it leaves a
// distinctive minor status that the release test expects to see returned unchanged.
gssp_status TestReleaseCred(gssp_status* minor, gssp_cred_id_t* cred) {
    ++g_release_cred;
    *cred = nullptr;
    *minor = g_release_cred_fails ? 0xE1000099u : 0u;
    return g_release_cred_fails ? kFailure : 0u;
}
// The list release passes no output token buffer, so a non-null one fails the test here.
gssp_status TestDeleteContext(gssp_status* minor, gssp_ctx_id_t* ctx, gssp_buffer_t out) {
    ++g_delete_context;
    EXPECT_EQ(nullptr, out);
    *ctx = nullptr;
    *minor = 0;
    return 0;
}
gssp_status TestReleaseName(gssp_status* minor, gssp_name_t* name) {
    ++g_release_name;
    *name = nullptr;
    *minor = 0;
    return 0;
}

// One mechanism as the tests configure it; preferred and rank become the framework properties that
// decide list order, and preferred is reused as the SSO-supported flag so that field can be
// checked too.
struct Mech {
    const char* name;
    const char* oid;
    int preferred;
    int rank;
    bool enabled;
};

// Keys chosen so the ordering rule shows: kB and kC are preferred and sort by rank (kC's 2 before
// kB's 5), then kD (rank 0) before kA (rank 1), giving MECHC, MECHB, MECHD, MECHA.
const Mech kA = {"MECHA", "1.3.6.1.4.1.99.1", 0, 1, true};
const Mech kB = {"MECHB", "1.3.6.1.4.1.99.2", 1, 5, true};
const Mech kC = {"MECHC", "1.3.6.1.4.1.99.3", 1, 2, true};
const Mech kD = {"MECHD", "1.3.6.1.4.1.99.4", 0, 0, true};
// kE has kC's rank 2 but is not preferred, so it sorts after kA's rank 1 among the non-preferred
// entries.
const Mech kE = {"MECHE", "1.3.6.1.4.1.99.5", 0, 2, true};
const char kNegoOid[] = "1.3.6.1.4.1.99.100";
// Never in the table when the lists are built, so reports for it reach the path for a mechanism
// not known here.
const char kUnknownOid[] = "1.3.6.1.4.1.99.77";

// The two configuration steps this file is about: QXNEGO's own index in the
// table, then the process-wide list (QXNEGO_configure runs them among others).
gssp_status InitProcessState(gssp_status* minor) {
    // Either lookup failing returns GSSP_S_FAILURE without touching the process state or building
    // the list.
    gssp_status m = 0;
    gssp_OID own = nullptr;
    uint32_t index = GSSP_NO_MECH_INDEX;
    if (GSSP_ERROR(gssp_mechstr_to_oid(&m, "QXNEGO", &own)) || GSSP_ERROR(gssp_oid_to_mechindex(&m, own, &index)))
        return GSSP_S_FAILURE;
    qxnego_process_state.own_mech_index = (int32_t)index;
    // The list is built only after the index is stored; its result and minor status are what the
    // tests check.
    return QXNEGO_INT_InitNegMechList(minor, &qxnego_process_state.mech_list);
}

class NegMechListTest : public testing::Test {
protected:
    // Each test starts with an empty mechanism table and zeroed allocation counts, so live_blocks
    // in TearDown covers only this test.
    void SetUp() override {
        test_memory::reset();
        qxgss::ResetFramework();
        g_release_cred = g_delete_context = g_release_name = 0;
        g_release_cred_fails = false;
        // Zeroing first makes every pointer and count in the context empty; -1 in both selected
        // indices means nothing is chosen, which the peer-selection test relies on.
        memset(&ctx_, 0, sizeof ctx_);
        ctx_.IsInitiator = 1;
        ctx_.NegState = QXNEGO_NEG_STATE_INCOMPLETE;
        ctx_.NegStateFromPeer = QXNEGO_NEG_STATE_INCOMPLETE;
        ctx_.selected_entry_index = -1;
        ctx_.selected_mech_index = -1;
        // The log must exist before any copy or state change, since those append records to
        // ctx_.log.
        ASSERT_EQ(0u, QXNEGO_INT_InitNegLog(&minor_, &ctx_));
    }

    void TearDown() override {
        EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegMechList(&minor_, &ctx_.mech_list));
        EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegLog(&minor_, &ctx_));
        // The result is not checked, since some tests never build the process list.
        QXNEGO_INT_ReleaseProcessState(&minor_);
        // Everything the test built has been released, so any block a failure path left behind
        // shows up here as a failed expectation in the test that caused it.
        EXPECT_EQ(0, test_memory::live_blocks());
        qxgss::ResetFramework();
    }

    // negotiable holds QXNEGO's configured items as pairs of a usable flag and the dotted OID
    // text; it stays empty for ordinary mechanisms.
    uint32_t Add(const Mech& m, std::vector<std::pair<bool, std::string>> negotiable = {}) {
        qxgss::MechanismDefinition d;
        d.name = m.name;
        d.oid = m.oid;
        d.enabled = m.enabled;
        d.properties[QXGSS_PROPERTY_NEGOTIATION_PREFERRED] = m.preferred;
        d.properties[QXGSS_PROPERTY_RANK] = m.rank;
        d.properties[QXGSS_PROPERTY_SSO_SUPPORTED] = m.preferred;
        d.negotiable = std::move(negotiable);
        gssp_mech_info ep;
        memset(&ep, 0, sizeof ep);
        // Only the three release entry points that the release test counts are set; the others
        // stay null.
        ep.release_cred = TestReleaseCred;
        ep.delete_sec_context = TestDeleteContext;
        ep.release_name = TestReleaseName;
        // The framework assigns the table index, which each entry's mech_index must later match.
        uint32_t index = 0;
        std::string error;
        EXPECT_TRUE(qxgss::AddMechanism(d, ep, &index, &error)) << error;
        return index;
    }

    // The mechanisms, then QXNEGO negotiating the given items.
    void Configure(const std::vector<Mech>& mechs, std::vector<std::pair<bool, std::string>> items) {
        for (const Mech& m : mechs) Add(m);
        // QXNEGO goes in last with its item list, whose order is the exchange order that breaks
        // ties in the sorted list.
        Add({"QXNEGO", kNegoOid, 0, 0, true}, std::move(items));
    }

    static std::vector<std::pair<bool, std::string>> Items(const std::vector<Mech>& mechs) {
        std::vector<std::pair<bool, std::string>> items;
        // Every item is marked usable, in the order the mechanisms were given.
        for (const Mech& m : mechs) items.push_back({true, m.oid});
        return items;
    }

    static std::vector<std::string> Names(const NegMechList& list) {
        std::vector<std::string> names;
        for (uint32_t k = 0; k < list.count; ++k) {
            const char* name = nullptr;
            gssp_status m = 0;
            // An OID the framework cannot name shows as "?", so the vector comparison fails
            // visibly instead of reading a null name.
            names.push_back(GSSP_ERROR(gssp_oid_to_mechstr(&m, list.entries[k].oid, &name)) ? "?" : name);
        }
        return names;
    }

    // The context's list straight from the configuration.
    void ContextList(const std::vector<Mech>& mechs) {
        Configure(mechs, Items(mechs));
        ASSERT_EQ(0u, InitProcessState(&minor_));
        // Passing no context copies without writing log records, so tests that count records start
        // from an empty log.
        ASSERT_EQ(0u, QXNEGO_INT_GetNegMechList(&minor_, &qxnego_process_state.mech_list, &ctx_.mech_list, nullptr));
    }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (uint32_t k = 0; k < ctx_.log.count; ++k)
            texts.push_back(ctx_.log.records[k].text ? ctx_.log.records[k].text : "");
        return texts;
    }

    // True when want appears in the log in this order (other records may lie between).
    bool LogHasInOrder(const std::vector<std::string>& want) const {
        // Greedy subsequence match: for want {X, Y} and a log X, Z, Y, X matches, Z is skipped, Y
        // matches, w ends at 2 and the result is true.
        size_t w = 0;
        for (const std::string& t : LogTexts())
            if (w < want.size() && t == want[w]) ++w;
        return w == want.size();
    }

    // A decoded report of the peer for the mechanism with the dotted OID.
    NegMechEntry Decoded(const char* dotted, uint32_t state, uint32_t reason, const char* text = nullptr) {
        NegMechEntry d;
        memset(&d, 0, sizeof d);
        gssp_OID framework_oid = nullptr;
        gssp_status m = 0;
        EXPECT_EQ(0u, gssp_mechoidstr_to_oid(&m, dotted, &framework_oid));
        d.own_oid.length = framework_oid->length;
        d.own_oid.elements = qxnego_malloc(framework_oid->length);
        memcpy(d.own_oid.elements, framework_oid->elements, framework_oid->length);
        d.oid = &d.own_oid;
        d.MechState = state;
        d.MechReason = reason;
        d.mech_index = -1;
        if (text) {
            // The text is duplicated through the framework so the report owns its own buffer.
            gssp_buffer_desc t = {strlen(text), const_cast<char*>(text)};
            EXPECT_EQ(0u, gssp_duplicate_buffer(&m, &t, &d.status_text));
        }
        return d;
    }

    // Returns a framework-owned copy, so code that replaces or releases an entry's buffer frees
    // memory that was really allocated.
    static gssp_buffer_desc Buffer(const char* text) {
        gssp_buffer_desc in = {strlen(text), const_cast<char*>(text)}, out = {0, nullptr};
        gssp_status m = 0;
        EXPECT_EQ(0u, gssp_duplicate_buffer(&m, &in, &out));
        return out;
    }

    static std::string Text(const gssp_buffer_desc& b) {
        // Exactly length bytes are taken, so buffers need no terminator.
        return std::string(static_cast<const char*>(b.value), static_cast<size_t>(b.length));
    }

    NegContext ctx_;
    gssp_status minor_ = 0;
};

// ---- Building and ordering ---------------------------------------------------

struct OrderCase {
    // Each row gives a configuration order and the names expected after sorting.
    const char* label;
    std::vector<Mech> mechs;  // in configuration order
    std::vector<std::string> expected;
};

TEST_F(NegMechListTest, OrdersPreferredFirstThenByRank) {
    // In the first row C and B are preferred (C rank 2 before B rank 5), then D (0) before A (1);
    // the second row shows ties keep the exchange order; the third shows -2 sorts before 3, so
    // rank is compared as a signed value.
    const std::vector<OrderCase> cases = {
        {"flags and ranks mixed", {kA, kB, kC, kD}, {"MECHC", "MECHB", "MECHD", "MECHA"}},
        {"equal keys keep the exchange order",
         {{"MECHA", "1.3.6.1.4.1.99.1", 0, 1, true},
          {"MECHB", "1.3.6.1.4.1.99.2", 0, 1, true},
          {"MECHC", "1.3.6.1.4.1.99.3", 1, 2, true},
          {"MECHD", "1.3.6.1.4.1.99.4", 1, 2, true}},
         {"MECHC", "MECHD", "MECHA", "MECHB"}},
        {"negative ranks", {{"MECHA", "1.3.6.1.4.1.99.1", 0, 3, true}, {"MECHB", "1.3.6.1.4.1.99.2", 0, -2, true}},
         {"MECHB", "MECHA"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row needs a fresh table, and the process list is released at the row's end so the
        // next InitProcessState builds from nothing.
        qxgss::ResetFramework();
        Configure(c.mechs, Items(c.mechs));
        ASSERT_EQ(0u, InitProcessState(&minor_));
        EXPECT_EQ(kOk, minor_);
        const NegMechList& list = qxnego_process_state.mech_list;
        EXPECT_EQ(c.expected, Names(list));
        for (uint32_t k = 0; k < list.count; ++k) {
            const NegMechEntry& e = list.entries[k];
            // A freshly built entry starts Available, flagged to be reported, with no credential
            // and no established context.
            EXPECT_EQ(1u, e.report_flag);
            EXPECT_EQ((uint32_t)AV, e.MechState);
            EXPECT_EQ((uint32_t)QXNEGO_MECH_REASON_AVAILABLE, e.MechReason);
            EXPECT_EQ(nullptr, e.credential);
            EXPECT_EQ(0u, e.IsCtxEstablished);
            uint32_t index = 0;
            gssp_status m = 0;
            ASSERT_EQ(0u, gssp_oid_to_mechindex(&m, e.oid, &index));
            // Each entry's mech_index must be the table index of its own OID.
            EXPECT_EQ((int32_t)index, e.mech_index);
            for (const Mech& mech : c.mechs) {
                // The entry is matched by name to its configured Mech so the copied properties can
                // be checked.
                if (Names(list)[k] == mech.name) {
                    EXPECT_EQ((uint32_t)mech.preferred, e.preferred);
                    EXPECT_EQ(mech.rank, e.rank);
                    EXPECT_EQ((uint32_t)mech.preferred, e.sso_supported);
                }
            }
        }
        QXNEGO_INT_ReleaseProcessState(&minor_);
    }
}

struct FilterCase {
    const char* label;
    std::vector<std::pair<bool, std::string>> items;  // besides a usable item for MECHA
};

TEST_F(NegMechListTest, LeavesOutWhatCannotBeNegotiated) {
    // PROXY and MECHOFF are preferred with rank -9, so if either slipped in it would head the list
    // and break the expected MECHD, MECHA.
    const std::vector<FilterCase> cases = {
        {"the PROXY mechanism", {{true, "1.3.6.1.4.1.99.50"}}},
        {"a disabled mechanism", {{true, "1.3.6.1.4.1.99.51"}}},
        {"QXNEGO itself", {{true, kNegoOid}}},
        {"an item not usable", {{false, kB.oid}}},
        {"a mechanism not in the table", {{true, kUnknownOid}}},
        {"text that is not an OID", {{true, "not.an.oid"}}},
        {"an empty text", {{true, ""}}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.label);
        qxgss::ResetFramework();
        auto items = c.items;
        // MECHA's item is put first and MECHD's last around each case's item; MECHD still comes
        // out first because its rank 0 beats MECHA's 1.
        items.insert(items.begin() + 0, {true, kA.oid});
        items.push_back({true, kD.oid});
        Configure({kA, kB, kD, {"PROXY", "1.3.6.1.4.1.99.50", 1, -9, true}, {"MECHOFF", "1.3.6.1.4.1.99.51", 1, -9, false}},
                  items);
        ASSERT_EQ(0u, InitProcessState(&minor_));
        // MECHB is configured but its item is either absent or marked not usable, so it never
        // appears.
        EXPECT_EQ((std::vector<std::string>{"MECHD", "MECHA"}), Names(qxnego_process_state.mech_list));
        QXNEGO_INT_ReleaseProcessState(&minor_);
    }
}

TEST_F(NegMechListTest, InitFailures) {
    struct Case {
        const char* label;
        std::vector<std::pair<bool, std::string>> items;
    };
    // Each row leaves nothing to negotiate: no items, only an unusable one, or only OIDs that are
    // unknown or QXNEGO's own.
    const std::vector<Case> cases = {
        {"no items", {}},
        {"no usable item", {{false, kA.oid}}},
        {"nothing resolves", {{true, kUnknownOid}, {true, kNegoOid}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qxgss::ResetFramework();
        Configure({kA}, c.items);
        EXPECT_EQ(kFailure, InitProcessState(&minor_));
        EXPECT_EQ(0xE3000406u, minor_);
        // A failed build leaves the list empty with a null array, a state the release accepts.
        EXPECT_EQ(0u, qxnego_process_state.mech_list.count);
        EXPECT_EQ(nullptr, qxnego_process_state.mech_list.entries);
    }
    // A null list to build into gets kWriteFailure with its own minor status.
    EXPECT_EQ(kWriteFailure, QXNEGO_INT_InitNegMechList(&minor_, nullptr));
    EXPECT_EQ(0xE3000407u, minor_);

    qxgss::ResetFramework();
    Configure({kA}, Items({kA}));
    // The first allocation through the plug-in's allocator during the build fails; the list must
    // still come back empty.
    test_memory::fail_allocation(1);
    EXPECT_EQ(kFailure, InitProcessState(&minor_));
    EXPECT_EQ(0xE30003F9u, minor_);
    EXPECT_EQ(0u, qxnego_process_state.mech_list.count);
    EXPECT_EQ(nullptr, qxnego_process_state.mech_list.entries);
}

// ---- Copying into a context ---------------------------------------------------

TEST_F(NegMechListTest, CopyTakesTheEnabledEntriesAndLogsEach) {
    Configure({kA, kB, kC}, Items({kA, kB, kC}));
    ASSERT_EQ(0u, InitProcessState(&minor_));
    uint32_t b_index = 0;
    gssp_status m = 0;
    gssp_OID b_oid = nullptr;
    ASSERT_EQ(0u, gssp_mechstr_to_oid(&m, "MECHB", &b_oid));
    ASSERT_EQ(0u, gssp_oid_to_mechindex(&m, b_oid, &b_index));
    // MECHB is disabled only after the process-wide list is built, so it is the copy that has to
    // leave it out.
    qxgss::DisableMechanism(b_index);

    ASSERT_EQ(0u, QXNEGO_INT_GetNegMechList(&minor_, &qxnego_process_state.mech_list, &ctx_.mech_list, &ctx_));
    EXPECT_EQ(kOk, minor_);
    // C and A keep their relative order from the process list.
    EXPECT_EQ((std::vector<std::string>{"MECHC", "MECHA"}), Names(ctx_.mech_list));
    EXPECT_EQ(qxnego_process_state.mech_list.entries[0].oid, ctx_.mech_list.entries[0].oid);  // shared descriptor
    // The entries array is new for each context, while each entry's oid points at the same
    // descriptor as in the process list.
    EXPECT_NE(qxnego_process_state.mech_list.entries, ctx_.mech_list.entries);
    // One record per copied entry, each carrying the entry's Available state.
    EXPECT_EQ((std::vector<std::string>(2, QXNEGO_LOG_MECH_AVAILABLE)), LogTexts());
    EXPECT_EQ((uint32_t)AV, ctx_.log.records[0].mech_state);
    EXPECT_EQ(3u, qxnego_process_state.mech_list.count);  // the process-wide list is never changed
}

TEST_F(NegMechListTest, CopyFailures) {
    Configure({kA, kB}, Items({kA, kB}));
    ASSERT_EQ(0u, InitProcessState(&minor_));
    // The entries pointer is a non-heap address with count 5, so the null-source call is expected
    // to overwrite it with an empty list rather than release it.
    NegMechList dest = {5, reinterpret_cast<NegMechEntry*>(&dest), 5, 0};
    const NegMechList empty = {0, nullptr, 0, 0};

    EXPECT_EQ(kWriteFailure, QXNEGO_INT_GetNegMechList(&minor_, &qxnego_process_state.mech_list, nullptr, &ctx_));
    EXPECT_EQ(0xE3000409u, minor_);
    EXPECT_EQ(kReadFailure, QXNEGO_INT_GetNegMechList(&minor_, nullptr, &dest, &ctx_));
    EXPECT_EQ(0xE3000409u, minor_);
    EXPECT_EQ(0u, dest.count);
    EXPECT_EQ(nullptr, dest.entries);
    // A source with no entries is a general failure, not a bad-argument one.
    EXPECT_EQ(kFailure, QXNEGO_INT_GetNegMechList(&minor_, &empty, &dest, &ctx_));
    EXPECT_EQ(0xE3000406u, minor_);

    // Every allocation of the copy (the array, each log record) fails in turn.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Allocation n fails and is switched off again at once, so later cleanup allocates
        // normally.
        test_memory::fail_allocation(n);
        const gssp_status major =
            QXNEGO_INT_GetNegMechList(&minor_, &qxnego_process_state.mech_list, &ctx_.mech_list, &ctx_);
        test_memory::fail_allocation(0);
        // Success means n has passed the last allocation the copy makes; n > 1 proves at least one
        // allocation was made to fail.
        if (major == 0) {
            EXPECT_GT(n, 1);
            break;
        }
        EXPECT_EQ(kFailure, major);
        // Which minor comes back depends on whether the array or a log record allocation failed.
        EXPECT_TRUE(minor_ == 0xE30003F9u || minor_ == 0xE30003F8u) << std::hex << minor_;
        EXPECT_EQ(0u, ctx_.mech_list.count);
        // A failed copy leaves the destination empty, even when the array was allocated before a
        // later record failed.
        EXPECT_EQ(nullptr, ctx_.mech_list.entries);
        // Bounds the loop in case the copy never succeeds.
        ASSERT_LT(n, 50);
    }
    // The successful copy holds MECHA and MECHB.
    EXPECT_EQ(2u, ctx_.mech_list.count);

    // Every mechanism disabled since configuration.
    NegMechList none = {0, nullptr, 0, 0};
    // With every table index disabled the copy has nothing to take and allocates no array.
    for (uint32_t k = 0; k < MechCount; ++k) qxgss::DisableMechanism(k);
    EXPECT_EQ(kFailure, QXNEGO_INT_GetNegMechList(&minor_, &qxnego_process_state.mech_list, &none, nullptr));
    EXPECT_EQ(0xE3000406u, minor_);
    EXPECT_EQ(nullptr, none.entries);
}

// ---- State changes ----------------------------------------------------------

TEST_F(NegMechListTest, SetMechStateValidatesAndCopiesTheText) {
    NegMechEntry e;
    memset(&e, 0, sizeof e);
    e.MechState = AV;
    e.MechReason = QXNEGO_MECH_REASON_AVAILABLE;
    struct Case {
        uint32_t state, reason, minor;
    };
    // States 0 and 4 are refused with one minor and, with state 3, reasons 0 and 9 with another; a
    // refused call changes nothing on the entry.
    const std::vector<Case> refused = {{0, 1, 0xE300040Du}, {4, 1, 0xE300040Du}, {3, 0, 0xE300040Eu},
                                       {3, 9, 0xE300040Eu}};
    const gssp_buffer_desc text = {5, const_cast<char*>("first")};
    for (const Case& c : refused) {
        // The trace shows state and reason as one number, for example 41 for state 4, reason 1.
        SCOPED_TRACE(c.state * 10 + c.reason);
        EXPECT_EQ(kFailure, QXNEGO_INT_SetMechState(&minor_, c.state, c.reason, 1, 2, &text, &e));
        EXPECT_EQ(c.minor, minor_);
        EXPECT_EQ((uint32_t)AV, e.MechState);
        EXPECT_EQ(0u, e.report_flag);
        EXPECT_EQ(nullptr, e.status_text.value);
    }
    // A null entry is refused with kWriteFailure.
    EXPECT_EQ(kWriteFailure, QXNEGO_INT_SetMechState(&minor_, 3, 2, 0, 0, nullptr, nullptr));
    EXPECT_EQ(0xE30003F7u, minor_);

    ASSERT_EQ(0u, QXNEGO_INT_SetMechState(&minor_, REJ, QXNEGO_MECH_REASON_GSSAPI_ERROR, 0xD0000, 0xE1000070u, &text, &e));
    EXPECT_EQ(kOk, minor_);
    EXPECT_EQ("first", Text(e.status_text));
    // The text is copied, not referenced.
    EXPECT_NE(text.value, e.status_text.value);
    const gssp_buffer_desc second = {6, const_cast<char*>("second")};
    // A second call replaces the text and frees the first copy.
    ASSERT_EQ(0u, QXNEGO_INT_SetMechState(&minor_, REJ, QXNEGO_MECH_REASON_POLICY, 0, 0, &second, &e));
    EXPECT_EQ("second", Text(e.status_text));  // the first text went back (LeakSanitizer)
    EXPECT_EQ((uint32_t)QXNEGO_MECH_REASON_POLICY, e.MechReason);
    EXPECT_EQ(1u, e.report_flag);

    // A text the framework refuses to copy: its status, the flag as it was.
    e.report_flag = 0;
    // Length 4 with no bytes, which the framework's duplicate refuses.
    const gssp_buffer_desc bad = {4, nullptr};
    EXPECT_TRUE(GSSP_ERROR(QXNEGO_INT_SetMechState(&minor_, REJ, QXNEGO_MECH_REASON_RANK, 0, 0, &bad, &e)));
    EXPECT_NE(kOk, minor_);
    // The flag is set only once the text copy has succeeded.
    EXPECT_EQ(0u, e.report_flag);
    // Released in case the failed copy left anything behind.
    gssp_release_buffer(&minor_, &e.status_text);
}

// ---- Selection ------------------------------------------------------------------

struct SelectCase {
    // Each row sets the three entries' states and established flags plus IsPolicyApplied, then
    // gives the expected major, minor, negotiation state, states and reasons afterwards, and the
    // selected entry (-1 for none).
    const char* label;
    std::vector<uint32_t> states;       // of MECHC, MECHB, MECHA (list order)
    std::vector<uint32_t> established;
    uint32_t policy_applied;
    gssp_status major, minor;
    uint32_t neg_state;
    std::vector<uint32_t> states_after;
    std::vector<uint32_t> reasons_after;
    int32_t selected;
};

TEST_F(NegMechListTest, SelectionRule) {
    // Entries preset to Rejected get reason P, so the rows can tell them apart from rejections the
    // selection makes with R.
    const uint32_t P = QXNEGO_MECH_REASON_POLICY, R = QXNEGO_MECH_REASON_RANK, A = QXNEGO_MECH_REASON_AVAILABLE;
    const uint32_t I = QXNEGO_NEG_STATE_INCOMPLETE, C = QXNEGO_NEG_STATE_COMPLETED;
    // The rule the rows show: nothing is chosen until policy is applied and the first
    // still-Available entry has an established context; then that entry is Selected and every
    // other Available one Rejected with reason RANK. All rejected gives REJECT, and an entry
    // already Selected is an error that changes nothing.
    const std::vector<SelectCase> cases = {
        {"first not established, second is: wait", {AV, AV, AV}, {0, 1, 0}, 1, 0, kOk, I, {AV, AV, AV}, {A, A, A}, -1},
        {"policy not applied yet: wait", {AV, AV, AV}, {1, 1, 0}, 0, 0, kOk, I, {AV, AV, AV}, {A, A, A}, -1},
        {"first established", {AV, AV, AV}, {1, 0, 0}, 1, 0, kOk, C, {SEL, REJ, REJ}, {R, R, R}, 0},
        {"earlier rejections keep their reasons", {REJ, AV, AV}, {0, 1, 0}, 1, 0, kOk, C, {REJ, SEL, REJ}, {P, R, R}, 1},
        {"every entry rejected", {REJ, REJ, REJ}, {0, 0, 0}, 1, kFailure, 0xE3000406u, QXNEGO_NEG_STATE_REJECT,
         {REJ, REJ, REJ}, {P, P, P}, -1},
        {"an entry already selected", {AV, SEL, AV}, {1, 1, 0}, 1, kFailure, 0xE300040Fu, I, {AV, SEL, AV},
         {A, A, A}, -1},
    };
    // The list order is MECHC, MECHB, MECHA: the two preferred entries by rank, then MECHA.
    ContextList({kA, kB, kC});
    // Kept to show that the selection never reallocates the array.
    const NegMechList saved = ctx_.mech_list;
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row resets the context fields that the selection reads and writes.
        ctx_.NegState = I;
        ctx_.selected_entry_index = -1;
        ctx_.IsPolicyApplied = c.policy_applied;
        for (uint32_t k = 0; k < 3; ++k) {
            NegMechEntry& e = ctx_.mech_list.entries[k];
            e.MechState = c.states[k];
            e.MechReason = c.states[k] == REJ ? P : A;
            e.IsCtxEstablished = c.established[k];
            e.report_flag = 0;
        }
        const uint32_t log_before = ctx_.log.count;
        EXPECT_EQ(c.major, QXNEGO_INT_SelectMechanism(&minor_, &ctx_));
        EXPECT_EQ(c.minor, minor_);
        EXPECT_EQ(c.neg_state, ctx_.NegState);
        EXPECT_EQ(c.selected, ctx_.selected_entry_index);
        uint32_t changed = 0;
        for (uint32_t k = 0; k < 3; ++k) {
            const NegMechEntry& e = ctx_.mech_list.entries[k];
            EXPECT_EQ(c.states_after[k], e.MechState) << k;
            EXPECT_EQ(c.reasons_after[k], e.MechReason) << k;
            changed += e.report_flag;
        }
        // One log record per entry the selection changed, counted by report_flag.
        EXPECT_EQ(changed, ctx_.log.count - log_before);
        // Every record the selection writes carries the SELECTED text, including those for entries
        // it rejects.
        for (uint32_t k = log_before; k < ctx_.log.count; ++k)
            EXPECT_STREQ(QXNEGO_LOG_MECH_SELECTED, ctx_.log.records[k].text);
        if (c.selected >= 0) {
            // The chosen entry's table index is copied into the context.
            EXPECT_EQ(ctx_.mech_list.entries[c.selected].mech_index, ctx_.selected_mech_index);
        }
    }
    EXPECT_EQ(saved.entries, ctx_.mech_list.entries);
}

TEST_F(NegMechListTest, SelectionOfThePeer) {
    ContextList({kA, kB});
    // With the peer reporting completion, the context must accept the peer's choice at
    // selected_entry_index rather than apply the rule.
    ctx_.NegStateFromPeer = QXNEGO_NEG_STATE_COMPLETED;
    // Nothing selected, an unestablished entry and an index past the list's two entries all give
    // the same failure and leave NegState as it was.
    EXPECT_EQ(kFailure, QXNEGO_INT_SelectMechanism(&minor_, &ctx_));  // nothing selected
    EXPECT_EQ(0xE30003F3u, minor_);
    ctx_.selected_entry_index = 1;
    EXPECT_EQ(kFailure, QXNEGO_INT_SelectMechanism(&minor_, &ctx_));  // not established
    EXPECT_EQ(0xE30003F3u, minor_);
    ctx_.selected_entry_index = 2;
    EXPECT_EQ(kFailure, QXNEGO_INT_SelectMechanism(&minor_, &ctx_));  // beyond the list
    EXPECT_EQ(0xE30003F3u, minor_);
    EXPECT_EQ((uint32_t)QXNEGO_NEG_STATE_INCOMPLETE, ctx_.NegState);

    ctx_.selected_entry_index = 1;
    ctx_.mech_list.entries[1].IsCtxEstablished = 1;
    // Once entry 1 has an established context, the peer's choice is taken and negotiation
    // completes.
    ASSERT_EQ(0u, QXNEGO_INT_SelectMechanism(&minor_, &ctx_));
    EXPECT_EQ(kOk, minor_);
    EXPECT_EQ((uint32_t)QXNEGO_NEG_STATE_COMPLETED, ctx_.NegState);
    EXPECT_EQ((uint32_t)AV, ctx_.mech_list.entries[1].MechState);  // entry states are not touched
    EXPECT_EQ((uint32_t)AV, ctx_.mech_list.entries[0].MechState);
    // ContextList wrote no records, so this is the only one.
    EXPECT_EQ((std::vector<std::string>{QXNEGO_LOG_NEG_COMPLETED}), LogTexts());

    EXPECT_EQ(kWriteFailure, QXNEGO_INT_SelectMechanism(&minor_, nullptr));
    EXPECT_EQ(0xE30003F7u, minor_);
    NegContext empty;
    memset(&empty, 0, sizeof empty);
    // An empty context with no list gives kReadFailure with its own minor.
    EXPECT_EQ(kReadFailure, QXNEGO_INT_SelectMechanism(&minor_, &empty));
    EXPECT_EQ(0xE3000406u, minor_);
}

TEST_F(NegMechListTest, SelectionLogFailureReported) {
    ContextList({kA, kB});
    // Policy applied and the first entry established, so the selection gets as far as its first
    // log record.
    ctx_.IsPolicyApplied = 1;
    ctx_.mech_list.entries[0].IsCtxEstablished = 1;
    test_memory::fail_allocation(1);  // the record's text
    EXPECT_EQ(kFailure, QXNEGO_INT_SelectMechanism(&minor_, &ctx_));
    EXPECT_EQ(0xE30003F8u, minor_);
}

// ---- The peer's reports -----------------------------------------------------------

TEST_F(NegMechListTest, PeerReportsAMechanismNotKnownHere) {
    struct Case {
        uint32_t initiator;
        uint32_t reason;
    };
    // The appended entry's reason depends on the role: NOT_AT_CLIENT for the initiator,
    // NOT_AT_SERVER for the acceptor.
    for (const Case c : {Case{1, QXNEGO_MECH_REASON_NOT_AT_CLIENT}, Case{0, QXNEGO_MECH_REASON_NOT_AT_SERVER}}) {
        SCOPED_TRACE(c.initiator);
        qxgss::ResetFramework();
        // Each round rebuilds from nothing; on the first round the context list is still empty,
        // which the release accepts.
        QXNEGO_INT_ReleaseNegMechList(&minor_, &ctx_.mech_list);
        QXNEGO_INT_ReleaseProcessState(&minor_);
        ContextList({kA, kE});
        // Added after the lists are built, so the framework can name the OID while neither list
        // holds it.
        Add({"PEERONLY1", kUnknownOid, 0, 0, true});  // an OID the test can spell, not in the list
        Add({"PEERONLY2", "1.3.6.1.4.1.99.78", 0, 0, true});
        ctx_.IsInitiator = c.initiator;
        const uint32_t log_before = ctx_.log.count;

        NegMechEntry d = Decoded(kUnknownOid, AV, QXNEGO_MECH_REASON_AVAILABLE, "peer text");
        d.input_token = Buffer("token");
        d.authentication_id = Buffer("user");
        // A report for a mechanism missing from the list appends a Rejected entry at the end.
        ASSERT_EQ(0u, QXNEGO_INT_ProcessNegMech(&minor_, &d, &ctx_));
        EXPECT_EQ(kOk, minor_);
        ASSERT_EQ(3u, ctx_.mech_list.count);
        const NegMechEntry* e = &ctx_.mech_list.entries[2];
        // The appended entry owns its OID descriptor and has no table index, since it was not
        // taken from the process list.
        EXPECT_EQ(&e->own_oid, e->oid);
        EXPECT_EQ(-1, e->mech_index);
        EXPECT_EQ((uint32_t)REJ, e->MechState);
        EXPECT_EQ(c.reason, e->MechReason);
        EXPECT_EQ(1u, e->report_flag);
        // The peer's text, token and ID are not kept on the appended entry.
        EXPECT_EQ(nullptr, e->status_text.value);
        EXPECT_EQ(nullptr, e->input_token.value);
        EXPECT_EQ(nullptr, e->authentication_id.value);
        EXPECT_EQ((std::vector<std::string>{"PEERONLY1"}), std::vector<std::string>{Names(ctx_.mech_list)[2]});
        EXPECT_TRUE(LogHasInOrder({QXNEGO_LOG_PEER_MECH_UNKNOWN, QXNEGO_LOG_PEER_MECH_REJECTED}));
        // Exactly two records: the unknown mechanism, then its rejection, the last one carrying
        // Rejected.
        EXPECT_EQ(log_before + 2, ctx_.log.count);
        EXPECT_EQ((uint32_t)REJ, ctx_.log.records[ctx_.log.count - 1].mech_state);

        // A second one moves the storage: the first keeps its own descriptor.
        NegMechEntry d2 = Decoded("1.3.6.1.4.1.99.78", REJ, QXNEGO_MECH_REASON_POLICY);
        // After the array grows, each appended entry's oid must still point at its own own_oid,
        // not into the old storage.
        ASSERT_EQ(0u, QXNEGO_INT_ProcessNegMech(&minor_, &d2, &ctx_));
        ASSERT_EQ(4u, ctx_.mech_list.count);
        for (uint32_t k = 2; k < 4; ++k) EXPECT_EQ(&ctx_.mech_list.entries[k].own_oid, ctx_.mech_list.entries[k].oid);
        EXPECT_EQ((std::vector<std::string>{"MECHA", "MECHE", "PEERONLY1", "PEERONLY2"}), Names(ctx_.mech_list));

        // The same report again now finds the added entry.
        NegMechEntry d3 = Decoded(kUnknownOid, AV, 0);
        // The report now matches the entry appended for it, so no new entry is added.
        ASSERT_EQ(0u, QXNEGO_INT_ProcessNegMech(&minor_, &d3, &ctx_));
        EXPECT_EQ(4u, ctx_.mech_list.count);
        EXPECT_EQ(c.reason, d3.MechReason);  // the report took the entry's reason
    }
}

TEST_F(NegMechListTest, PeerReportsForKnownMechanisms) {
    ContextList({kA, kE});
    // The list order is MECHA (rank 1) then MECHE (rank 2), neither preferred.
    NegMechEntry* a = &ctx_.mech_list.entries[0];
    NegMechEntry* b = &ctx_.mech_list.entries[1];
    // The flags are cleared so each merge shows whether it asks for the entry to be reported back.
    a->report_flag = 0;
    b->report_flag = 0;
    // MECHA has an established context, which the merge must hand back in the report.
    a->IsCtxEstablished = 1;

    // Rejected for a locally Available entry: taken over, not reported back.
    NegMechEntry d = Decoded(kA.oid, REJ, QXNEGO_MECH_REASON_GSSAPI_ERROR, "peer failure");
    d.major_status = 0xD0000;
    d.minor_status = 0xE1000070u;
    d.input_token = Buffer("tok1");
    d.authentication_id = Buffer("alice");
    // The peer's Rejected report is taken over whole: state, reason, both statuses, text, token
    // and ID.
    ASSERT_EQ(0u, QXNEGO_INT_ProcessNegMech(&minor_, &d, &ctx_));
    EXPECT_EQ(kOk, minor_);
    EXPECT_EQ((uint32_t)REJ, a->MechState);
    EXPECT_EQ((uint32_t)QXNEGO_MECH_REASON_GSSAPI_ERROR, a->MechReason);
    EXPECT_EQ(0xD0000u, a->major_status);
    EXPECT_EQ(0xE1000070u, a->minor_status);
    EXPECT_EQ("peer failure", Text(a->status_text));
    EXPECT_EQ("tok1", Text(a->input_token));
    EXPECT_EQ("alice", Text(a->authentication_id));
    EXPECT_EQ(0u, a->report_flag);
    // The report gets the entry's OID pointer, table index and established flag back.
    EXPECT_EQ(a->oid, d.oid);
    EXPECT_EQ(a->mech_index, d.mech_index);
    EXPECT_EQ(1u, d.IsCtxEstablished);
    // One record for the peer's state and one for the local state it set.
    EXPECT_EQ((std::vector<std::string>{QXNEGO_LOG_PEER_MECH_STATE, QXNEGO_LOG_LOCAL_STATE_FROM_PEER}), LogTexts());

    // Available for the now Rejected entry: nothing changes but the new token
    // and ID, which replace the old ones.
    NegMechEntry d2 = Decoded(kA.oid, AV, 0, "ignored");
    d2.input_token = Buffer("tok2");
    d2.authentication_id = Buffer("bob");
    ASSERT_EQ(0u, QXNEGO_INT_ProcessNegMech(&minor_, &d2, &ctx_));
    EXPECT_EQ((uint32_t)REJ, a->MechState);
    // The report is given the entry's reason, since the local state stands.
    EXPECT_EQ((uint32_t)QXNEGO_MECH_REASON_GSSAPI_ERROR, d2.MechReason);
    EXPECT_EQ("peer failure", Text(a->status_text));
    EXPECT_EQ("tok2", Text(a->input_token));
    EXPECT_EQ("bob", Text(a->authentication_id));
    // Only the peer-state record is added, because the local state did not change.
    EXPECT_EQ(3u, ctx_.log.count);
    EXPECT_STREQ(QXNEGO_LOG_PEER_MECH_STATE, ctx_.log.records[2].text);

    // Available for Available: no change; an empty token keeps the old one.
    NegMechEntry d3 = Decoded(kE.oid, AV, QXNEGO_MECH_REASON_AVAILABLE);
    // A token already held, to show that an empty token in the report leaves it in place.
    b->input_token = Buffer("keep");
    ASSERT_EQ(0u, QXNEGO_INT_ProcessNegMech(&minor_, &d3, &ctx_));
    EXPECT_EQ((uint32_t)AV, b->MechState);
    EXPECT_EQ(0u, b->report_flag);
    EXPECT_EQ("keep", Text(b->input_token));

    // An invalid state from the peer for an Available entry.
    NegMechEntry d4 = Decoded(kE.oid, 7, QXNEGO_MECH_REASON_POLICY, "x");
    // The same validity checks and minors as a direct state change apply to the peer's values, and
    // the entry stays Available.
    EXPECT_EQ(kFailure, QXNEGO_INT_ProcessNegMech(&minor_, &d4, &ctx_));
    EXPECT_EQ(0xE300040Du, minor_);
    NegMechEntry d5 = Decoded(kE.oid, REJ, 12);
    EXPECT_EQ(kFailure, QXNEGO_INT_ProcessNegMech(&minor_, &d5, &ctx_));
    EXPECT_EQ(0xE300040Eu, minor_);
    EXPECT_EQ((uint32_t)AV, b->MechState);
}

TEST_F(NegMechListTest, PeerReportFailures) {
    ContextList({kA});
    // A null report and a null context each get their own major, with the same minor.
    EXPECT_EQ(kReadFailure, QXNEGO_INT_ProcessNegMech(&minor_, nullptr, &ctx_));
    EXPECT_EQ(0xE30003F6u, minor_);
    NegMechEntry d = Decoded(kA.oid, REJ, 2, "t");
    EXPECT_EQ(kWriteFailure, QXNEGO_INT_ProcessNegMech(&minor_, &d, nullptr));
    EXPECT_EQ(0xE30003F6u, minor_);

    NegContext empty;
    memset(&empty, 0, sizeof empty);
    NegMechEntry d2 = Decoded(kA.oid, REJ, 2);
    // A context with no list is a general failure with its own minor.
    EXPECT_EQ(kFailure, QXNEGO_INT_ProcessNegMech(&minor_, &d2, &empty));
    EXPECT_EQ(0xE3000408u, minor_);

    struct Case {
        const char* label;
        bool no_oid;
        uint32_t length;
        bool no_bytes;
    };
    // Three malformed descriptors: no OID pointer, zero length, or a length with no bytes; all get
    // the same minor.
    for (const Case c : {Case{"no OID", true, 1, false}, Case{"length 0", false, 0, false},
                         Case{"no bytes", false, 3, true}}) {
        SCOPED_TRACE(c.label);
        NegMechEntry bad = Decoded(kA.oid, REJ, 2, "t");
        // own_oid keeps its bytes here, so only the missing pointer is tested.
        if (c.no_oid) bad.oid = nullptr;
        bad.own_oid.length = c.length;
        if (c.no_bytes) {
            qxnego_free(bad.own_oid.elements);
            bad.own_oid.elements = nullptr;
        }
        EXPECT_EQ(kFailure, QXNEGO_INT_ProcessNegMech(&minor_, &bad, &ctx_));
        EXPECT_EQ(0xE300041Bu, minor_);
    }

    // No room for a mechanism only the peer knows: the list unchanged.
    Add({"PEERONLY1", kUnknownOid, 0, 0, true});
    // Saved to show the failed append neither changes the count nor moves the array.
    const NegMechList before = ctx_.mech_list;
    NegMechEntry unknown = Decoded(kUnknownOid, AV, 1, "t");
    // The first allocation fails, leaving no room for the new entry.
    test_memory::fail_allocation(1);
    EXPECT_EQ(kFailure, QXNEGO_INT_ProcessNegMech(&minor_, &unknown, &ctx_));
    EXPECT_EQ(0xE30003F9u, minor_);
    EXPECT_EQ(before.count, ctx_.mech_list.count);
    EXPECT_EQ(before.entries, ctx_.mech_list.entries);

    // Each later allocation (the log records) fails in turn: the entry is
    // added and rejected all the same, and nothing leaks.
    for (int n = 2;; ++n) {
        SCOPED_TRACE(n);
        // Each round starts from a fresh one-entry copy, so the append happens again.
        QXNEGO_INT_ReleaseNegMechList(&minor_, &ctx_.mech_list);
        ASSERT_EQ(0u, QXNEGO_INT_GetNegMechList(&minor_, &qxnego_process_state.mech_list, &ctx_.mech_list, nullptr));
        NegMechEntry u = Decoded(kUnknownOid, AV, 1, "t");
        test_memory::fail_allocation(n);
        const gssp_status major = QXNEGO_INT_ProcessNegMech(&minor_, &u, &ctx_);
        test_memory::fail_allocation(0);
        // From the second allocation on, a failure is only in the log: the entry is still appended
        // as entry 1 and Rejected.
        ASSERT_EQ(2u, ctx_.mech_list.count);
        EXPECT_EQ((uint32_t)REJ, ctx_.mech_list.entries[1].MechState);
        // Success means n has passed the merge's last allocation.
        if (major == 0) break;
        EXPECT_EQ(kFailure, major);
        EXPECT_EQ(0xE30003F8u, minor_);
        ASSERT_LT(n, 20);
    }
}

TEST_F(NegMechListTest, PeerRejectionWithFailedAllocations) {
    // Each allocation of the merge (the two log records) fails in turn: the
    // report is given back all the same and nothing leaks.
    ContextList({kA, kE});
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // A fresh report each round, since the merge takes its buffers and OID bytes.
        NegMechEntry d = Decoded(kA.oid, REJ, QXNEGO_MECH_REASON_POLICY, "peer text");
        d.input_token = Buffer("tok");
        d.authentication_id = Buffer("alice");
        test_memory::fail_allocation(n);
        const gssp_status major = QXNEGO_INT_ProcessNegMech(&minor_, &d, &ctx_);
        test_memory::fail_allocation(0);
        // Whatever failed, the report's buffers and OID bytes are gone from it, and TearDown's
        // live_blocks check shows they were freed or taken over.
        EXPECT_EQ(nullptr, d.status_text.value);
        EXPECT_EQ(nullptr, d.input_token.value);
        EXPECT_EQ(nullptr, d.authentication_id.value);
        EXPECT_EQ(nullptr, d.own_oid.elements);
        if (major == 0) {
            // On the round with no failure the merge has completed and taken the token.
            EXPECT_EQ((uint32_t)REJ, ctx_.mech_list.entries[0].MechState);
            EXPECT_EQ("tok", Text(ctx_.mech_list.entries[0].input_token));
            break;
        }
        EXPECT_EQ(kFailure, major);
        EXPECT_EQ(0xE30003F8u, minor_);
        ASSERT_LT(n, 20);
    }
}

// ---- Release -----------------------------------------------------------------------

TEST_F(NegMechListTest, ReleaseGivesBackEverythingAndGoesOnAfterAFailure) {
    ContextList({kA, kB});
    // A third entry is appended from a peer report, so the release also covers an entry that owns
    // its OID descriptor.
    Add({"PEERONLY1", kUnknownOid, 0, 0, true});
    NegMechEntry u = Decoded(kUnknownOid, AV, 1);
    ASSERT_EQ(0u, QXNEGO_INT_ProcessNegMech(&minor_, &u, &ctx_));
    int handle = 0;
    // Only the first two entries get handles: each has two credentials, a context and a name, so 4
    // credential releases, 2 context deletions and 2 name releases are expected.
    for (uint32_t k = 0; k < 2; ++k) {
        NegMechEntry& e = ctx_.mech_list.entries[k];
        e.credential = &handle;
        e.delegated_cred = &handle;
        e.context = &handle;
        e.src_name = reinterpret_cast<gssp_name_t>(&handle);
        e.status_text = Buffer("s");
        e.input_token = Buffer("i");
        e.output_token = Buffer("o");
        e.authentication_id = Buffer("a");
    }
    // Every credential release fails; the list release must still make all the other calls and
    // report the failing release's minor status.
    g_release_cred_fails = true;
    EXPECT_EQ(kFailure, QXNEGO_INT_ReleaseNegMechList(&minor_, &ctx_.mech_list));
    EXPECT_EQ(0xE1000099u, minor_);
    EXPECT_EQ(4, g_release_cred);
    EXPECT_EQ(2, g_delete_context);
    EXPECT_EQ(2, g_release_name);
    // Even after the failure the list ends empty.
    EXPECT_EQ(0u, ctx_.mech_list.count);
    EXPECT_EQ(nullptr, ctx_.mech_list.entries);

    EXPECT_EQ(kWriteFailure, QXNEGO_INT_ReleaseNegMechList(&minor_, nullptr));
    EXPECT_EQ(0xE30003F6u, minor_);
    // Releasing an already empty list succeeds with kOk.
    EXPECT_EQ(0u, QXNEGO_INT_ReleaseNegMechList(&minor_, &ctx_.mech_list));  // empty: nothing to do
    EXPECT_EQ(kOk, minor_);
}

}  // namespace
