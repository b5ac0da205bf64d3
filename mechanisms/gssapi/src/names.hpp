// Framework names to the library's names and back.
//
// In: a name of the framework's GSS_C_NT_HOSTBASED_SERVICE type is imported
// as a host-based service ("service@host"); a name of one of the logon-data
// types (GSS_C_NT_QXAT_MECHDATA and its UTF-8/16/32 forms) is parsed as
// logon data and its first principal "user[@realm][:password]" is imported
// as a user name "user[@realm]" (GSS_C_NT_USER_NAME), its password kept for
// acquiring the credential. Other name types are refused. For Kerberos,
// "@" and "\" inside a part are escaped; NTLM has no escape, so a part
// holding either is refused.
//
// Out: a user is handed out as a framework name of type
// GSS_C_NT_QXAT_MECHDATA_UTF8: Kerberos gives the principal's displayed
// text ("alice@REALM"), NTLM's "DOMAIN\user" becomes "user@DOMAIN" (a user
// without a domain stays "user"), so that both parse as logon data whose
// user is the account's name. Released with gssp_release_name.
#pragma once

#include <string>

#include "gss_holders.hpp"
#include "mechanism.hpp"
#include "qxgss_services.h"

namespace qxgssapi {

struct ImportedName {
    ImportedName() = default;
    ImportedName(const ImportedName&) = delete;
    ImportedName& operator=(const ImportedName&) = delete;
    ~ImportedName();

    GssName name;
    bool has_password = false;
    std::string password;  // wiped when the record goes
};

gssp_status ImportName(gssp_status* minor, const Mechanism& mech, const gssp_name_desc& from, ImportedName* to);
// The service the initiator aims at when its caller names none.
constexpr char kDefaultTarget[] = "host@localhost";
// Whether a framework name is of the host-based service type, and its text
// ("service@host"): an empty text or one with a NUL inside is refused.
bool IsHostBasedService(const gssp_name_desc& name);
gssp_status ServiceText(gssp_status* minor, const gssp_name_desc& from, std::string* text);
// The host-based service `text` ("service@host") imported in the library's
// generic form.
gssp_status ImportService(gssp_status* minor, const std::string& text, GssName* to);
// The text a library name is handed out as; false with the library's
// status when it cannot be displayed.
bool DisplayedName(const Mechanism& mech, gss_name_t from, std::string* text, OM_uint32* major, OM_uint32* minor);
// A framework name holding `text`.
gssp_status ExportText(gssp_status* minor, const std::string& text, gssp_name_t* to);
// *to is null for GSS_C_NO_NAME.
gssp_status ExportName(gssp_status* minor, const Mechanism& mech, gss_name_t from, gssp_name_t* to);

// Wipes a text's bytes in place.
void Wipe(std::string& text);

}  // namespace qxgssapi
