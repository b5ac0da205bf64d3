#include "output_target.hpp"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "messages.hpp"
#include "run_end.hpp"
#include "wide_path.hpp"

namespace qx {

#ifdef _WIN32
OutputTarget ResolveOutputTarget(const std::string& typed) {
    const std::wstring wide = WidePath(typed);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {OutputKind::Directory, typed};
    }
    // Devices (NUL, CON, COM1) and pipes are told apart from files by the
    // kind of handle they open as; opening neither creates nor truncates.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {OutputKind::File, typed};
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return {OutputKind::Stream, typed};
    return {OutputKind::File, typed};
}
#else
namespace {

// Hops of links followed before giving up, as the system itself does.
constexpr int kMaxLinkHops = 40;

std::string DirectoryPart(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

[[noreturn]] void FailOpening(int error) {
    errno = error;
    std::perror(msg::kOpenError);
    EndRun(1);
}

}  // namespace

OutputTarget ResolveOutputTarget(const std::string& typed) {
    std::string path = typed;
    for (int hop = 0;; ++hop) {
        struct stat st {};
        // Nothing there yet (or nothing that can be looked at): the file is
        // created, and creating it reports what is wrong with the path.
        if (lstat(path.c_str(), &st) != 0) return {OutputKind::File, path};
        if (S_ISREG(st.st_mode)) return {OutputKind::File, path};
        if (S_ISDIR(st.st_mode)) return {OutputKind::Directory, path};
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return {OutputKind::Stream, path};
        if (!S_ISLNK(st.st_mode)) return {OutputKind::Unsupported, path};

        if (hop == kMaxLinkHops) FailOpening(ELOOP);
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) FailOpening(errno);
        if (static_cast<std::size_t>(n) >= link.size()) FailOpening(ENAMETOOLONG);  // changed while read
        const std::string next(link.data(), static_cast<std::size_t>(n));
        path = next.empty() || next[0] == '/' ? next : DirectoryPart(path) + next;
    }
}
#endif

}  // namespace qx
