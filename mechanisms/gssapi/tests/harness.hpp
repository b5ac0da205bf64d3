// The framework started on the adapter's fixture, owners of what the
// framework hands out, and one client/server exchange through the
// framework's application interface.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qxgss/application.h"
#include "qxgss/framework.hpp"
#include "qxgss_services.h"
#include "realm.hpp"

#ifndef QX_GSSAPI_FIXTURE
#error QX_GSSAPI_FIXTURE must name the compiled fixture
#endif

namespace qxgssapi_tests {

// A mask of three flag bits; the exchange tests mask a context's flags with it and compare the
// result to the mask itself, so every one of the three bits must be set.
constexpr uint32_t kMutualIntegConf = 0x02 | 0x20 | 0x10;

// The lookup's status is discarded, so callers get whatever OID the call leaves in a pointer that
// starts as nullptr.
inline gssp_OID OidOf(const char* name) {
    gssp_OID oid = nullptr;
    gssp_mechstr_to_oid(nullptr, name, &oid);
    return oid;
}

// Resolves a name to its slot in pMechInfo by way of its OID; Framework::SetUp checks that the
// four names the tests use are enabled before any test calls this.
inline const gssp_mech_info& Mech(const char* name) {
    uint32_t index = GSSP_NO_MECH_INDEX;
    gssp_oid_to_mechindex(nullptr, OidOf(name), &index);
    return pMechInfo[index];
}

// Equal only when both OIDs exist, the comparison call returns 0 and it reports no difference;
// different starts at 1, so a call that never writes it reads as unequal.
inline bool SameOid(const gssp_OID_desc* a, const gssp_OID_desc* b) {
    int different = 1;
    return a && b && gssp_compare_oids(nullptr, a, b, &different) == 0 && different == 0;
}

// A zero length gives an empty string without reading value, which may then be null.
inline std::string Text(const gssp_buffer_desc& b) {
    return b.length ? std::string(static_cast<const char*>(b.value), static_cast<size_t>(b.length)) : std::string();
}

// A mechanism's text for a minor status.
inline std::string MinorText(gssp_status minor, const char* mech = "QXKRB5") {
    // A single display_status call is made with context at 0, so the text of that one call is
    // returned; the buffer is copied out and then released.
    gssp_buffer_desc text{};
    uint32_t context = 0;
    Mech(mech).display_status(nullptr, minor, GSSP_C_MECH_CODE, nullptr, &context, &text);
    std::string out = Text(text);
    gssp_release_buffer(nullptr, &text);
    return out;
}

// Owns one gssp buffer: Set and the destructor release it, and copying is deleted so that two
// owners never release the same bytes.
struct Buffer {
    Buffer() = default;
    explicit Buffer(const std::string& bytes) { Set(bytes); }
    ~Buffer() { gssp_release_buffer(nullptr, &desc); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    // Releases the old bytes first, then duplicates the string into memory the library owns; an
    // empty string copies nothing and leaves desc as the release left it.
    void Set(const std::string& bytes) {
        gssp_release_buffer(nullptr, &desc);
        const gssp_buffer_desc view = {bytes.size(), const_cast<char*>(bytes.data())};
        if (!bytes.empty()) gssp_duplicate_buffer(nullptr, &view, &desc);
    }
    std::string text() const { return Text(desc); }
    gssp_buffer_desc desc{};
};

// Releases the held name when it goes; name stays nullptr until a call fills it.
struct Name {
    ~Name() { gssp_release_name(nullptr, &name); }
    gssp_name_t name = nullptr;
};

// Releases the credential only when one was acquired.
struct Credential {
    ~Credential() {
        if (cred) qxgss_release_cred(nullptr, &cred);
    }
    qxgss_cred_t cred = nullptr;
};

// Starts the framework on the compiled fixture and library before each test and resets it
// afterwards, so no framework state crosses tests.
class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        const qxgss::StartupReport report = qxgss::StartFramework(QX_GSSAPI_FIXTURE, QX_GSSAPI_LIBRARY_PATH);
        ASSERT_TRUE(report.ok) << report.error;
        // A disabled mechanism ends SetUp here, and krb5_ and ntlm_ are set only after all four
        // names pass.
        for (const char* name : {"QXKRB5", "QXNTLM", "QXNEGO", "TESTA"}) ASSERT_EQ(Mech(name).enabled, 1u) << name;
        krb5_ = OidOf("QXKRB5");
        ntlm_ = OidOf("QXNTLM");
    }
    void TearDown() override { qxgss::ResetFramework(); }

    gssp_OID krb5_ = nullptr;
    gssp_OID ntlm_ = nullptr;
};

// One client context and one server context of a mechanism, driven through
// the application interface; everything goes back when the exchange goes.
class Exchange {
public:
    // mech_ goes to every init and accept call; the contexts are created by the first leg of each
    // side.
    explicit Exchange(gssp_OID mech) : mech_(mech) {}
    // Deletes whichever contexts a leg created; the members' own destructors then release the
    // tokens and the source name.
    ~Exchange() {
        if (client) qxgss_delete_sec_context(nullptr, &client);
        if (server) qxgss_delete_sec_context(nullptr, &server);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // The client's next leg on the server's last token.
    gssp_status Init(gssp_status* minor, qxgss_cred_t cred = nullptr, gssp_name_t target = nullptr,
                     uint32_t flags = 0) {
        // Swapping the server's last token into a local Buffer consumes it: it is released on
        // return and serverToken is left empty for the next Accept. The client's previous token is
        // released before the call writes a new one.
        Buffer input;
        std::swap(input.desc, serverToken.desc);
        gssp_release_buffer(nullptr, &clientToken.desc);
        return qxgss_init_sec_context(minor, cred, &client, mech_, target, flags, &input.desc, &clientToken.desc,
                                      &clientMech, &clientFlags);
    }
    // The server's next leg on the client's last token.
    gssp_status Accept(gssp_status* minor, qxgss_cred_t cred = nullptr) {
        // As in Init, the client's token is consumed here; the source name of an earlier leg is
        // released so the call can write a new one without leaking.
        Buffer input;
        std::swap(input.desc, clientToken.desc);
        gssp_release_buffer(nullptr, &serverToken.desc);
        gssp_release_name(nullptr, &source.name);
        return qxgss_accept_sec_context(minor, &server, mech_, cred, &input.desc, &source.name, &serverToken.desc,
                                        &serverMech, &serverFlags);
    }
    // Both sides until each has completed.
    ::testing::AssertionResult Run(qxgss_cred_t clientCred = nullptr, qxgss_cred_t serverCred = nullptr,
                                   gssp_name_t target = nullptr) {
        // Alternates legs: the client moves on leg 0 or whenever the server left a token,
        // otherwise the server moves on a pending client token. A Kerberos mutual exchange takes
        // three legs: Init, Accept, Init.
        bool clientDone = false, serverDone = false;
        for (int leg = 0; leg < 10 && !(clientDone && serverDone); ++leg) {
            gssp_status minor = 0, major = 0;
            if (!clientDone && (leg == 0 || serverToken.desc.length)) {
                major = Init(&minor, clientCred, target);
                clientDone = major == GSSP_S_COMPLETE;
            } else if (!serverDone && clientToken.desc.length) {
                major = Accept(&minor, serverCred);
                serverDone = major == GSSP_S_COMPLETE;
            } else {
                // Neither side is done and the side that must move has no input.
                return ::testing::AssertionFailure() << "a side waits for a token that never comes";
            }
            // The error text renders the minor code with the Kerberos mechanism's display_status,
            // whatever mechanism this exchange runs.
            if (GSSP_ERROR(major))
                return ::testing::AssertionFailure() << "leg " << leg << ": major 0x" << std::hex << major
                                                     << " minor 0x" << minor << " " << MinorText(minor);
        }
        // Ten legs without both sides complete also counts as a failure.
        if (!(clientDone && serverDone)) return ::testing::AssertionFailure() << "not complete";
        return ::testing::AssertionSuccess();
    }

    qxgss_ctx_t client = nullptr;
    qxgss_ctx_t server = nullptr;
    // clientToken holds Init's latest output until Accept consumes it, and serverToken does the
    // same in the other direction; both are public so tests can read or damage them between legs.
    Buffer clientToken, serverToken;
    // The acceptor's view of the initiator, refreshed on each Accept.
    Name source;
    gssp_OID clientMech = nullptr, serverMech = nullptr;
    uint32_t clientFlags = 0, serverFlags = 0;

private:
    gssp_OID mech_;
};

}  // namespace qxgssapi_tests
