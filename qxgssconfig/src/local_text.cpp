#include "local_text.hpp"

#include <cstring>
#include <string_view>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#ifndef _WIN32
#include <iterator>

#include <utf8.h>
#endif

XERCES_CPP_NAMESPACE_USE

namespace qx {

#ifdef _WIN32
std::string ToLocal(const XMLCh* text) {
    if (!text) return {};
    char* local = XMLString::transcode(text, XMLPlatformUtils::fgMemoryManager);
    std::string out = local ? local : "";
    XMLString::release(&local, XMLPlatformUtils::fgMemoryManager);
    return out;
}

std::optional<std::u16string> FromLocal(const char* text) {
    XMLCh* wide = XMLString::transcode(text, XMLPlatformUtils::fgMemoryManager);
    if (!wide) return std::nullopt;
    std::u16string out(reinterpret_cast<const char16_t*>(wide));
    XMLString::release(&wide, XMLPlatformUtils::fgMemoryManager);
    return out;
}
#else
// UTF-16 to UTF-8 in place rather than through the library's transcoder,
// which sets up a converter for every string. Text the parser hands over is
// well-formed UTF-16; anything else goes the library's way as before.
std::string ToLocal(const XMLCh* text) {
    if (!text) return {};
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(text));
    std::string out;
    out.reserve(wide.size());
    try {
        utf8::utf16to8(wide.begin(), wide.end(), std::back_inserter(out));
        return out;
    } catch (const utf8::exception&) {
    }
    TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

std::optional<std::u16string> FromLocal(const char* text) {
    const char* end = text + std::strlen(text);
    if (!utf8::is_valid(text, end)) return std::nullopt;
    std::u16string out;
    utf8::utf8to16(text, end, std::back_inserter(out));
    return out;
}
#endif

}  // namespace qx
