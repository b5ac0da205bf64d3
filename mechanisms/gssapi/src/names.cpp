/*
 * Converts framework names into library names and library names back into framework text.
 * ImportName chooses the path by name type. Host-based service text goes through ServiceText and
 * ImportService. The four logon-data types go through UTF-8 conversion, the logon-data parser and
 * escaping into a user principal, with any password kept in the ImportedName. On the way out,
 * DisplayedName takes the library's displayed text and reorders it for the domain-backslash style,
 * and ExportText wraps it as a UTF-8 logon-data framework name.
 */
#include "names.hpp"

#include "gssapi.hpp"

#include <cstring>
#include <memory>

#include "status.hpp"

namespace qxgssapi {
namespace {

// different starts at 1, so a compare that fails or leaves it untouched counts as not equal; a
// null on either side never matches.
bool SameOid(const gssp_OID_desc* a, const gssp_OID_desc* b) {
    int different = 1;
    return a && b && !GSSP_ERROR(gssp_compare_oids(nullptr, a, b, &different)) && different == 0;
}

bool IsLogonDataType(const gssp_OID_desc* type) {
    // All four logon-data encodings are accepted here; gssp_convertname_utf below is what brings
    // each one to UTF-8.
    for (const gssp_OID known : {GSS_C_NT_QXAT_MECHDATA, GSS_C_NT_QXAT_MECHDATA_UTF8, GSS_C_NT_QXAT_MECHDATA_UTF16,
                                 GSS_C_NT_QXAT_MECHDATA_UTF32}) {
        if (SameOid(type, known)) return true;
    }
    return false;
}

// A principal part with the characters the library's principal syntax
// treats specially inside it escaped.
// NTLM has no escape: false for a part it cannot carry.
bool AppendEscaped(const Mechanism& mech, std::string& out, const qxat_item* part) {
    // Example: the part "a@b" becomes "a\@b" under kPrincipal; under any other style the same part
    // makes the function return false, leaving out partly appended.
    for (uint32_t i = 0; i < part->length; ++i) {
        const char c = part->text[i];
        if (c == '@' || c == '\\') {
            if (mech.names != NameStyle::kPrincipal) return false;
            out += '\\';
        }
        out += c;
    }
    return true;
}

struct ParsedFree {
    void operator()(qxat_parsed* h) const { qxat_free(h); }
};

// The framework's host-based service name type as the library's descriptor.
gss_OID_desc HostBasedService() {
    // Only the length and the pointer are copied, so the descriptor shares the framework OID's
    // elements and must not outlive them.
    return {GSS_C_NT_HOSTBASED_SERVICE->length, GSS_C_NT_HOSTBASED_SERVICE->elements};
}

gssp_status Import(gssp_status* minor, const std::string& text, gss_OID type, GssName* to) {
    // The library gets a view of text with no terminator, so text must outlive the import call.
    gss_buffer_desc view = {text.size(), const_cast<char*>(text.data())};
    OM_uint32 m = 0;
    const OM_uint32 major = gss_import_name(&m, &view, type, to->out());
    return Report(minor, major, m);
}

// The logon data's first principal, as "user[@realm]" and its password.
gssp_status ImportLogonData(gssp_status* minor, const Mechanism& mech, const gssp_name_desc& from,
                            ImportedName* to) {
    gssp_buffer_desc utf8 = {0, nullptr};
    const uint32_t request[3] = {0, 1, 0};
    gssp_status major = gssp_convertname_utf(minor, &from, &utf8, request);
    if (GSSP_ERROR(major)) return major;
    std::string text(static_cast<const char*>(utf8.value), static_cast<size_t>(utf8.length));
    // The converted bytes are released as soon as they are copied, and the copy is wiped below
    // once it has been parsed.
    gssp_release_secure_buffer(nullptr, &utf8);
    // A NUL inside the text would cut the principal short unseen.
    const bool has_nul = text.find('\0') != std::string::npos;
    // A text holding a NUL is never parsed, which leaves parsed null and so ends in BAD_NAME
    // below; qxat_free runs when parsed leaves scope.
    std::unique_ptr<qxat_parsed, ParsedFree> parsed(has_nul ? nullptr : qxat_parse(text.c_str(), 0));
    // Wiping is safe here because everything after this point is read through parsed, not through
    // text.
    Wipe(text);
    const qxat_item* user = parsed ? qxat_get_user(parsed.get(), 0) : nullptr;
    // Only index 0 of each parsed list is read, so later principals in the logon data are ignored;
    // a missing or empty user is refused.
    if (!user || user->length == 0) return Report(minor, GSS_S_BAD_NAME, kMinorNameNotConvertible);

    std::string principal;
    bool carried = AppendEscaped(mech, principal, user);
    if (const qxat_item* realm = qxat_get_realm(parsed.get(), 0)) {
        principal += '@';
        // The && keeps an earlier refusal: once the user part fails, carried stays false and the
        // realm is not escaped at all.
        carried = carried && AppendEscaped(mech, principal, realm);
    }
    if (!carried) return Report(minor, GSS_S_BAD_NAME, kMinorNameNotConvertible);
    if (const qxat_item* password = qxat_get_password(parsed.get(), 0)) {
        to->has_password = true;
        // The password is copied raw, without escaping, and the ImportedName destructor wipes it.
        to->password.assign(password->text, password->length);
    }
    // The name is imported as a user name, so the library parses "user@realm" in its own principal
    // syntax, which is why the parts were escaped above.
    return Import(minor, principal, GSS_C_NT_USER_NAME, &to->name);
}

}  // namespace

void Wipe(std::string& text) {
    // Writing through a volatile pointer keeps the zeroing stores from being dropped as dead
    // writes before clear; an empty string has nothing to wipe.
    volatile char* p = text.empty() ? nullptr : &text[0];
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

ImportedName::~ImportedName() { Wipe(password); }

gssp_status ImportService(gssp_status* minor, const std::string& text, GssName* to) {
    gss_OID_desc type = HostBasedService();
    return Import(minor, text, &type, to);
}

bool IsHostBasedService(const gssp_name_desc& name) { return SameOid(name.name_type, GSS_C_NT_HOSTBASED_SERVICE); }

gssp_status ServiceText(gssp_status* minor, const gssp_name_desc& from, std::string* text) {
    // A non-zero length with no bytes is a caller fault; a null value with length 0 is allowed and
    // yields an empty text, which is refused below.
    if (from.text.length && !from.text.value) return Report(minor, GSS_S_BAD_NAME, kMinorInvalidArgument);
    text->assign(static_cast<const char*>(from.text.value), static_cast<size_t>(from.text.length));
    // Example: "host@localhost" passes, while "" and "host\0@x" are both refused with the
    // not-convertible minor code.
    if (text->empty() || text->find('\0') != std::string::npos)
        return Report(minor, GSS_S_BAD_NAME, kMinorNameNotConvertible);
    return Report(minor, GSS_S_COMPLETE, 0);
}

gssp_status ImportName(gssp_status* minor, const Mechanism& mech, const gssp_name_desc& from, ImportedName* to) {
    // Checked before the type dispatch, so neither path sees a length without bytes.
    if (from.text.length && !from.text.value) return Report(minor, GSS_S_BAD_NAME, kMinorInvalidArgument);
    if (IsHostBasedService(from)) {
        std::string text;
        const gssp_status major = ServiceText(minor, from, &text);
        if (GSSP_ERROR(major)) return major;
        return ImportService(minor, text, &to->name);
    }
    // The host-based check runs first, so only names that are not host-based reach logon-data
    // parsing.
    if (IsLogonDataType(from.name_type)) return ImportLogonData(minor, mech, from, to);
    return Report(minor, GSS_S_BAD_NAMETYPE, kMinorNameNotConvertible);
}

bool DisplayedName(const Mechanism& mech, gss_name_t from, std::string* text, OM_uint32* major, OM_uint32* minor) {
    GssBuffer shown;
    *major = gss_display_name(minor, from, shown.get(), nullptr);
    if (GSS_ERROR(*major)) return false;
    text->assign(static_cast<const char*>((*shown).value), (*shown).length);
    // NTLM counts the terminating NUL in the length.
    while (!text->empty() && text->back() == '\0') text->pop_back();
    if (mech.names == NameStyle::kDomainBackslash) {
        const size_t slash = text->find('\\');
        // Example: "CORP\alice" becomes "alice@CORP"; only the first backslash splits, and a text
        // without one is left as it is.
        if (slash != std::string::npos) *text = text->substr(slash + 1) + '@' + text->substr(0, slash);
    }
    return true;
}

gssp_status ExportText(gssp_status* minor, const std::string& text, gssp_name_t* to) {
    // The descriptor borrows text's bytes only for the duration of the duplicate call.
    const gssp_name_desc name = {GSS_C_NT_QXAT_MECHDATA_UTF8, {text.size(), const_cast<char*>(text.data())}};
    return gssp_duplicate_name(minor, &name, to);
}

gssp_status ExportName(gssp_status* minor, const Mechanism& mech, gss_name_t from, gssp_name_t* to) {
    *to = nullptr;
    if (from == GSS_C_NO_NAME) return Report(minor, GSS_S_COMPLETE, 0);
    std::string text;
    OM_uint32 major = 0, m = 0;
    // A display failure hands back the library's own major and minor codes, not the adapter's.
    if (!DisplayedName(mech, from, &text, &major, &m)) return Report(minor, major, m);
    return ExportText(minor, text, to);
}

}  // namespace qxgssapi
