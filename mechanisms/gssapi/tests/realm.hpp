// The throwaway realm every test program runs in (scripts/test-realm.sh),
// started before the first test and stopped after the last.
#pragma once

#include <string>

namespace qxgssapi_tests {

struct RealmInfo {
    std::string directory;
    std::string realm;     // QX_KRB5_REALM
    std::string user;      // QX_KRB5_USER: the principal in the default cache
    std::string password;  // QX_KRB5_PASSWORD: that principal's password
    std::string other_user;      // QX_KRB5_OTHER_USER: a second principal, no ticket at start
    std::string other_password;  // QX_KRB5_OTHER_PASSWORD
    std::string ntlm_domain;     // QX_NTLM_DOMAIN: the domain of the NTLM users file
    std::string ntlm_user;       // QX_NTLM_USER: an NTLM user without a Kerberos principal
    std::string ntlm_password;   // QX_NTLM_PASSWORD
};
const RealmInfo& Realm();

// Runs kinit for `principal` with `password` into the default cache, with
// the options given (e.g. "-l 2s"); true when it succeeded.
bool Kinit(const std::string& principal, const std::string& password, const std::string& options = "");

// Sets an environment variable for its lifetime and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const char* name, const std::string& value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace qxgssapi_tests
