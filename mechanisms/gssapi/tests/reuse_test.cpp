// The default credentials the adapter keeps between contexts: every use sees
// a new principal in the cache, an expired or destroyed cache, and a keytab
// that went away or came back, at once.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "harness.hpp"

namespace qxgssapi_tests {
namespace {

class Reuse : public Framework {
protected:
    // Each test works on a cache of its own, starting with alice's ticket.
    void SetUp() override {
        Framework::SetUp();
        cache_ = Realm().directory + "/reuse-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        env_ = std::make_unique<EnvOverride>("KRB5CCNAME", "FILE:" + cache_);
        ASSERT_TRUE(Kinit(Realm().user, Realm().password));
    }
    void TearDown() override {
        std::remove(cache_.c_str());
        env_.reset();
        Framework::TearDown();
    }

    // The name single sign-on reads from the Kerberos default credential,
    // or "" when there is none.
    std::string SingleSignOnName() {
        const gssp_mech_info& m = Mech("QXKRB5");
        gssp_cred_id_t cred = nullptr;
        if (GSSP_ERROR(m.acquire_cred(nullptr, nullptr, GSSP_C_INDEFINITE, nullptr, GSSP_C_INITIATE, &cred, nullptr,
                                      nullptr)))
            return "";
        gssp_name_t name = nullptr;
        std::string text;
        if (!GSSP_ERROR(m.inquire_cred(nullptr, cred, &name, nullptr, nullptr, nullptr)) && name)
            text = Text(name->text);
        m.release_name(nullptr, &name);
        m.release_cred(nullptr, &cred);
        return text;
    }

    // The mechanism a QXNEGO negotiation with single sign-on selects, or ""
    // when it fails.
    std::string Negotiated() {
        Exchange x(OidOf("QXNEGO"));
        if (!x.Run()) return "";
        gssp_OID mech = nullptr;
        qxgss_inquire_context(nullptr, x.server, nullptr, &mech, nullptr, nullptr);
        if (SameOid(mech, krb5_)) return "QXKRB5 " + Text(x.source.name->text);
        if (SameOid(mech, ntlm_)) return "QXNTLM " + Text(x.source.name->text);
        return "another mechanism";
    }

    std::string cache_;
    std::unique_ptr<EnvOverride> env_;
};

TEST_F(Reuse, PrincipalChangeBetweenContextsIsSeen) {
    EXPECT_EQ(SingleSignOnName(), Realm().user);
    EXPECT_EQ(Negotiated(), "QXKRB5 " + Realm().user);
    ASSERT_TRUE(Kinit(Realm().other_user, Realm().other_password));
    EXPECT_EQ(SingleSignOnName(), Realm().other_user);
    EXPECT_EQ(Negotiated(), "QXKRB5 " + Realm().other_user);
    // And back, within the same second.
    ASSERT_TRUE(Kinit(Realm().user, Realm().password));
    EXPECT_EQ(Negotiated(), "QXKRB5 " + Realm().user);
}

// Without a usable cache Kerberos leaves the race and NTLM's user wins.
TEST_F(Reuse, DestroyedOrExpiredCacheTakesKerberosOutOfTheRace) {
    const std::string ntlm_alice = "QXNTLM " + Realm().user.substr(0, Realm().user.find('@')) + "@" +
                                   Realm().ntlm_domain;
    ASSERT_EQ(Negotiated(), "QXKRB5 " + Realm().user);
    ASSERT_EQ(std::remove(cache_.c_str()), 0);
    EXPECT_EQ(SingleSignOnName(), "");
    EXPECT_EQ(Negotiated(), ntlm_alice);

    // A ticket that expires while the credential is kept (and its cache
    // unchanged: single sign-on's name query writes nothing).
    ASSERT_TRUE(Kinit(Realm().user, Realm().password, "-l 2s"));
    EXPECT_EQ(SingleSignOnName(), Realm().user);
    EXPECT_EQ(SingleSignOnName(), Realm().user);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(SingleSignOnName(), "");
    EXPECT_EQ(Negotiated(), ntlm_alice);
}

// The acceptor's keys: a keytab that goes away is seen at the next
// context, and one that comes back too.
TEST_F(Reuse, KeytabChangesAreSeen) {
    const std::string keytab = Realm().directory + "/reuse.keytab";
    const std::string original = std::getenv("KRB5_KTNAME") + std::string();
    {
        std::ifstream in(original.substr(5), std::ios::binary);
        std::ofstream out(keytab, std::ios::binary);
        out << in.rdbuf();
    }
    EnvOverride env("KRB5_KTNAME", "FILE:" + keytab);
    EXPECT_TRUE(Exchange(krb5_).Run());
    const std::string moved = keytab + ".away";
    ASSERT_EQ(std::rename(keytab.c_str(), moved.c_str()), 0);
    EXPECT_FALSE(Exchange(krb5_).Run());
    ASSERT_EQ(std::rename(moved.c_str(), keytab.c_str()), 0);
    EXPECT_TRUE(Exchange(krb5_).Run());
    std::remove(keytab.c_str());
}

// NTLM's default user is the users file's first: an edited file is seen at
// the next use.
TEST_F(Reuse, NtlmUsersFileChangeIsSeen) {
    const gssp_mech_info& m = Mech("QXNTLM");
    auto name = [&] {
        gssp_name_t n = nullptr;
        std::string text;
        if (!GSSP_ERROR(m.inquire_cred(nullptr, nullptr, &n, nullptr, nullptr, nullptr)) && n) text = Text(n->text);
        m.release_name(nullptr, &n);
        return text;
    };
    const RealmInfo& r = Realm();
    const std::string users = r.directory + "/reuse-ntlm-users";
    EnvOverride env("NTLM_USER_FILE", users);
    const std::string alice = r.user.substr(0, r.user.find('@'));
    std::ofstream(users) << r.ntlm_domain << ":" << alice << ":" << r.password << "\n";
    EXPECT_EQ(name(), alice + "@" + r.ntlm_domain);
    EXPECT_EQ(name(), alice + "@" + r.ntlm_domain);
    std::ofstream(users) << r.ntlm_domain << ":" << r.ntlm_user << ":" << r.ntlm_password << "\n";
    EXPECT_EQ(name(), r.ntlm_user + "@" + r.ntlm_domain);
    std::remove(users.c_str());
    EXPECT_EQ(name(), "");
}

}  // namespace
}  // namespace qxgssapi_tests
