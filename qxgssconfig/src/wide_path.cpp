/*
 * Converts a local-code-page path to a wide string: the first call sizes it including the
 * terminator, which is then dropped, and a failed conversion yields an empty string.
 */
#include "wide_path.hpp"

#ifdef _WIN32
#include <windows.h>

namespace qx {

std::wstring WidePath(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

}  // namespace qx
#endif
