// The server's policy rests on the user each mechanism authenticated, not on
// what the client's token claims: a relay that edits the claim in mallory's
// first token gets nowhere, alice's edited token still completes, and the
// server's log names every refusal. Also: a client cannot tell the server
// that its policy was already applied.
#include "der_edit.h"
#include "negotiation_harness.h"

namespace {

enum { AV = 1, SEL = 2, REJ = 3 };
enum { R_AVAILABLE = 1, R_POLICY = 5, R_RANK = 6 };

const char kNoUserName[] = "QXNEGO_INT_Apply_Policy_Info: Mechanism Policy has been applied (no user name)";
const char kDisallowed[] = "QXNEGO_INT_Apply_Policy_Info: Mechanism disallowed due to policy";
const char kAuthenticatedDisallowed[] =
    "QXNEGO_INT_Apply_Authenticated_Policy: Mechanism disallowed due to policy of authenticated user";
const char kMismatch[] =
    "QXNEGO_INT_Apply_Authenticated_Policy: Authenticated user differs from claimed Authentication ID";

std::string Bytes(const gssp_buffer_desc& b) { return std::string((const char*)b.value, b.length); }

// Edits of the client's first token, as a relay would make them.
using Edit = std::string (*)(const std::string&);
std::string AsSent(const std::string& t) { return t; }
std::string WithoutAuthID(const std::string& t) {
    return der_edit::EditTop(t, 0xA0, [](auto& items) { der_edit::Remove(items, 0x82); });
}
std::string AuthIDAlice(const std::string& t) {
    return der_edit::EditTop(t, 0xA0, [](auto& items) { der_edit::Put(items, 0x82, "alice"); });
}
std::string SingleSignOnInstead(const std::string& t) {
    return der_edit::EditTop(t, 0xA0, [](auto& items) {
        der_edit::Remove(items, 0x82);
        der_edit::Put(items, 0x83, std::string(1, '\x01'));
    });
}


class AuthenticatedPolicy : public NegotiationHarness {
protected:
    void SetUp() override { StartWith(QX_NEGO_PAIR_FIXTURE); }
};

TEST_F(AuthenticatedPolicy, EditedClaimsInTheFirstToken) {
    using E = NegotiationHarness::EntryState;
    struct Case {
        const char* name;
        const char* logon;
        Edit edit;
        gssp_status major, minor;
        std::vector<E> entries;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"mallory as sent", "authcid=mallory", AsSent, 0x000D0000u, 0xE3000406u,
         {{"M1", REJ, R_POLICY}, {"M2", REJ, R_POLICY}}, {kDisallowed, kDisallowed}},
        {"mallory without the authentication ID", "authcid=mallory", WithoutAuthID, 0x000D0000u, 0xE3000406u,
         {{"M1", REJ, R_POLICY}, {"M2", REJ, R_POLICY}}, {kNoUserName, kAuthenticatedDisallowed,
                                                          kAuthenticatedDisallowed}},
        {"mallory claiming alice", "authcid=mallory", AuthIDAlice, 0x000D0000u, 0xE300042Bu,
         {{"M1", REJ, R_POLICY}, {"M2", AV, R_AVAILABLE}}, {kMismatch}},
        {"mallory claiming single sign-on", "authcid=mallory", SingleSignOnInstead, 0x000D0000u, 0xE3000406u,
         {{"M1", REJ, R_POLICY}, {"M2", REJ, R_POLICY}}, {kAuthenticatedDisallowed, kAuthenticatedDisallowed}},
        {"mallory acting as bob", "authcid=mallory user=bob", AsSent, 0x000D0000u, 0xE3000406u,
         {{"M1", REJ, R_POLICY}, {"M2", REJ, R_POLICY}}, {kDisallowed, kAuthenticatedDisallowed}},
        {"alice as sent", "authcid=alice", AsSent, 0u, 0x230003E8u, {{"M1", SEL, R_RANK}, {"M2", REJ, R_RANK}}, {}},
        {"alice without the authentication ID", "authcid=alice", WithoutAuthID, 0u, 0x230003E8u,
         {{"M1", SEL, R_RANK}, {"M2", REJ, R_RANK}}, {kNoUserName}},
        {"alice claiming alice", "authcid=alice", AuthIDAlice, 0u, 0x230003E8u,
         {{"M1", SEL, R_RANK}, {"M2", REJ, R_RANK}}, {}},
        {"alice claiming single sign-on", "authcid=alice", SingleSignOnInstead, 0u, 0x230003E8u,
         {{"M1", SEL, R_RANK}, {"M2", REJ, R_RANK}}, {}},
        {"bob acting as bob", "authcid=bob user=bob", AsSent, 0u, 0x230003E8u,
         {{"M1", REJ, R_POLICY}, {"M2", SEL, R_RANK}}, {kDisallowed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        client_ = server_ = nullptr;
        client_cred_ = nullptr;
        legs_.clear();
        ClientLogon(c.logon);
        Leg& c1 = Init(nullptr);
        ASSERT_EQ(1u, c1.major);
        const std::string edited = c.edit(Bytes(c1.token));
        ASSERT_FALSE(edited.empty());
        gssp_buffer_desc in = {edited.size(), (void*)edited.data()};
        Leg& s1 = Accept(&in);
        EXPECT_EQ(c.major, s1.major);
        EXPECT_EQ(c.minor, s1.minor) << std::hex << s1.minor;
        EXPECT_EQ(c.entries, Entries(server_));
        EXPECT_TRUE(InOrder(LogTexts(server_), c.log));
        if (c.major == 0) {
            Leg& c2 = Init(&s1.token);
            EXPECT_EQ(0u, c2.major) << std::hex << c2.minor;
        } else {
            EXPECT_EQ(0u, s1.token.length);
            // The negotiation stays refused: a further token changes nothing.
            Leg& again = Accept(&in);
            EXPECT_TRUE(GSSP_ERROR(again.major));
        }
    }
}

// The server's first accept call fails after the token was decoded and
// before its policy counted as applied (here: the framework has no memory
// for the policy query or its log record). mallory then sends a response
// token that says the policy was applied; the server applies it all the same.
TEST_F(AuthenticatedPolicy, APolicyAppliedFlagFromTheClientIsIgnored) {
    ClientLogon("authcid=mallory");
    Leg& c1 = Init(nullptr);
    ASSERT_EQ(1u, c1.major);
    const std::string first = Bytes(c1.token);
    const std::string injected = der_edit::EditTop(first, 0xA1, [](auto& items) {
        der_edit::Remove(items, 0x82);
        der_edit::Put(items, 0x83, std::string(1, '\x01'));
    });
    bool reached = false;
    for (int n = 1; n < 200 && !reached; ++n) {
        if (server_) {
            gssp_status minor = 0;
            qxgss_delete_sec_context(&minor, &server_);
        }
        const int before = qxgss::AllocationCount();
        qxgss::FailAllocation(n);
        Leg& s1 = Accept(&c1.token);
        qxgss::FailAllocation(0);
        ASSERT_LT(qxgss::AllocationCount() - before, 1000);
        const NegContext* ctx = Record(server_);
        // The retry path: the token was taken, the policy was not applied.
        const std::vector<std::string> log = LogTexts(server_);
        if (!GSSP_ERROR(s1.major) || ctx == nullptr || ctx->IsPolicyApplied != 0 ||
            !InOrder(log, {"QXNEGO_INT_Mechs_Acquire_Creds: acquire_cred not needed for NULL credential at Server"}))
            continue;
        reached = true;
        gssp_buffer_desc in = {injected.size(), (void*)injected.data()};
        Leg& s2 = Accept(&in);
        EXPECT_EQ(0x000D0000u, s2.major);
        EXPECT_EQ(0xE3000406u, s2.minor) << std::hex << s2.minor;
        EXPECT_EQ(1u, Record(server_)->IsPolicyApplied);
        EXPECT_EQ((std::vector<EntryState>{{"M1", REJ, R_POLICY}, {"M2", REJ, R_POLICY}}), Entries(server_));
        const std::vector<std::string> after = LogTexts(server_);
        EXPECT_TRUE(InOrder(after, {kDisallowed, kDisallowed}));
        for (const std::string& text : after)
            EXPECT_NE("QXNEGO_INT_DecodeNegTokenResp: Mechanism Policy has been applied at the Server", text);
    }
    EXPECT_TRUE(reached);
}

}  // namespace
