// NTLM through the adapter, offline: users from the realm's NTLM users file,
// logon data with a password, single sign-on from the file's first user,
// the names handed on, and per-message protection.
#include <memory>

#include "harness.hpp"

namespace qxgssapi_tests {
namespace {

using Ntlm = Framework;

// Borrows the text's bytes, so the string must outlive the returned name.
gssp_name_desc Logon(const std::string& text) {
    return {GSS_C_NT_QXAT_MECHDATA_UTF8, {text.size(), const_cast<char*>(text.data())}};
}

// Drops everything from the first '@': "user@REALM" gives "user", and a text with no '@' comes
// back whole, since find returns npos.
std::string Bare(const std::string& principal) { return principal.substr(0, principal.find('@')); }

// Logon data through to the acceptor's source name; a wrong password is
// refused by the acceptor, a name NTLM cannot carry before anything runs.
TEST_F(Ntlm, LogonDataWithPassword) {
    const RealmInfo& r = Realm();
    struct Case {
        std::string logon;
        gssp_status acquire;    // 0: success
        bool accepted;
        std::string source;
    };
    // In the accepted cases the expected source is the text before the colon. Wrong password and
    // unknown user get a credential but fail in the exchange, and the domain-backslash form fails
    // at acquire.
    const Case cases[] = {
        {r.ntlm_user + ":" + r.ntlm_password, 0, true, r.ntlm_user},
        {r.ntlm_user + "@" + r.ntlm_domain + ":" + r.ntlm_password, 0, true, r.ntlm_user + "@" + r.ntlm_domain},
        {Bare(r.user) + ":" + r.password, 0, true, Bare(r.user)},
        {r.ntlm_user + ":wrong-password", 0, false, ""},
        {"nobody:" + r.ntlm_password, 0, false, ""},
        {r.ntlm_domain + "\\\\" + r.ntlm_user + ":" + r.ntlm_password, 0x00020000u, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logon);
        gssp_name_desc name = Logon(c.logon);
        Credential cred;
        gssp_status minor = 0;
        const gssp_status major =
            qxgss_acquire_cred(&minor, ntlm_, &name, GSSP_C_INDEFINITE, GSSP_C_INITIATE, &cred.cred);
        if (c.acquire) {
            // Only the upper 16 bits are compared, so bits in the lower half don't affect the
            // check.
            EXPECT_EQ(major & 0xFFFF0000u, c.acquire) << std::hex << major;
            EXPECT_FALSE(MinorText(minor, "QXNTLM").empty());
            EXPECT_EQ(cred.cred, nullptr);
            continue;
        }
        ASSERT_EQ(major, GSSP_S_COMPLETE) << MinorText(minor, "QXNTLM");
        Exchange x(ntlm_);
        // Only the client gets the credential; the server runs with its default.
        const ::testing::AssertionResult run = x.Run(cred.cred);
        EXPECT_EQ(static_cast<bool>(run), c.accepted) << run.message();
        if (!c.accepted) {
            // The acceptor said why, in a text of its own.
            EXPECT_NE(std::string(run.message()).find("minor"), std::string::npos);
            continue;
        }
        ASSERT_NE(x.source.name, nullptr);
        EXPECT_EQ(Text(x.source.name->text), c.source);
        EXPECT_TRUE(SameOid(x.clientMech, ntlm_));
        EXPECT_TRUE(SameOid(x.serverMech, ntlm_));
    }
}

// No name: the users file's first user, as "user@DOMAIN"; no users file:
// no credential, and inquire_cred says so rather than naming anyone else.
TEST_F(Ntlm, SingleSignOnFromTheUsersFile) {
    const gssp_mech_info& m = Mech("QXNTLM");
    const std::string expected = Bare(Realm().user) + "@" + Realm().ntlm_domain;
    // With the users file the default credential names its first user; with the file pointed at an
    // absent path, acquire and inquire must both fail.
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "users file" : "no users file");
        std::unique_ptr<EnvOverride> env;
        // The override lasts for this iteration and is undone when env goes.
        if (!withFile) env = std::make_unique<EnvOverride>("NTLM_USER_FILE", Realm().directory + "/absent-users");
        gssp_status minor = 0;
        gssp_cred_id_t cred = nullptr;
        const gssp_status acquired =
            m.acquire_cred(&minor, nullptr, GSSP_C_INDEFINITE, nullptr, GSSP_C_INITIATE, &cred, nullptr, nullptr);
        gssp_name_t name = nullptr;
        // With a null credential, inquire_cred reports on the default credential; the credential
        // just acquired is checked separately below.
        const gssp_status inquired = m.inquire_cred(&minor, nullptr, &name, nullptr, nullptr, nullptr);
        if (withFile) {
            ASSERT_EQ(acquired, GSSP_S_COMPLETE) << MinorText(minor, "QXNTLM");
            ASSERT_EQ(inquired, GSSP_S_COMPLETE);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(Text(name->text), expected);
            // Names and credentials from the mechanism's own calls are released through that same
            // mechanism.
            m.release_name(nullptr, &name);
            gssp_name_t again = nullptr;
            ASSERT_EQ(m.inquire_cred(&minor, cred, &again, nullptr, nullptr, nullptr), GSSP_S_COMPLETE);
            EXPECT_EQ(Text(again->text), expected);
            m.release_name(nullptr, &again);
            m.release_cred(nullptr, &cred);
        } else {
            EXPECT_TRUE(GSSP_ERROR(acquired));
            EXPECT_EQ(cred, nullptr);
            EXPECT_TRUE(GSSP_ERROR(inquired));
            EXPECT_EQ(name, nullptr);
        }
    }
}

TEST_F(Ntlm, MessagesBothWays) {
    const std::string logon = Realm().ntlm_user + ":" + Realm().ntlm_password;
    gssp_name_desc name = Logon(logon);
    Credential cred;
    ASSERT_EQ(qxgss_acquire_cred(nullptr, ntlm_, &name, GSSP_C_INDEFINITE, GSSP_C_INITIATE, &cred.cred),
              GSSP_S_COMPLETE);
    Exchange x(ntlm_);
    ASSERT_TRUE(x.Run(cred.cred));
    for (bool fromClient : {true, false}) {
        SCOPED_TRACE(fromClient ? "client to server" : "server to client");
        qxgss_ctx_t from = fromClient ? x.client : x.server, to = fromClient ? x.server : x.client;
        gssp_status minor = 0;
        Buffer input("over ntlm"), wrapped, unwrapped, mic;
        ASSERT_EQ(qxgss_wrap(&minor, from, 1, &input.desc, nullptr, &wrapped.desc), GSSP_S_COMPLETE);
        ASSERT_EQ(qxgss_unwrap(&minor, to, &wrapped.desc, &unwrapped.desc, nullptr), GSSP_S_COMPLETE);
        EXPECT_EQ(unwrapped.text(), "over ntlm");
        ASSERT_EQ(qxgss_get_mic(&minor, from, &input.desc, &mic.desc), GSSP_S_COMPLETE);
        Buffer changed("over NTLM");
        // Only the case of the text differs, and the MIC must not verify for it.
        EXPECT_TRUE(GSSP_ERROR(qxgss_verify_mic(&minor, to, &changed.desc, &mic.desc)));
    }
}

}  // namespace
}  // namespace qxgssapi_tests
