// Paths in the local code page as the wide strings the Windows calls take.
#pragma once

#ifdef _WIN32
#include <string>

namespace qx {

std::wstring WidePath(const std::string& path);

}  // namespace qx
#endif
