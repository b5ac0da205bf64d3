/*
 * Windows version: creates or truncates the file through a Win32 handle, refuses pipes, then wraps
 * the handle in a C runtime descriptor and a stdio stream.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "trace_file.h"

namespace dirscout {

std::FILE* openTraceFile(const char* name) {
    // The same creation and sharing as the C runtime's fopen(name, "w").
    HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        CloseHandle(handle);
        return nullptr;
    }
    // Once this succeeds the descriptor owns the handle, so a later failure closes it with _close,
    // not CloseHandle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "w");
    if (file == nullptr) _close(fd);
    return file;
}

}  // namespace dirscout
