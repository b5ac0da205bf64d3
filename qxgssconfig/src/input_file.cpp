#include "input_file.hpp"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#include "descriptor.hpp"
#include "messages.hpp"
#include "run_end.hpp"

namespace qx {
namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int OpenForReading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
int StatusOf(int fd, FileStatus& st) { return _fstat64(fd, &st); }
long ReadSome(int fd, char* buffer, unsigned size) { return _read(fd, buffer, size); }
bool IsRegular(const FileStatus& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
// A directory can't be opened for reading here; ask by name first.
bool IsDirectoryByName(const char* path) {
    FileStatus st;
    return _stat64(path, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}
#else
using FileStatus = struct stat;
// Non-blocking, so that opening a FIFO returns at once instead of waiting for
// a writer; a regular file reads the same either way.
int OpenForReading(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
int StatusOf(int fd, FileStatus& st) { return fstat(fd, &st); }
long ReadSome(int fd, char* buffer, unsigned size) { return static_cast<long>(read(fd, buffer, size)); }
bool IsRegular(const FileStatus& st) { return S_ISREG(st.st_mode); }
bool IsDirectoryByName(const char*) { return false; }
#endif

[[noreturn]] void Refuse(const char* format, const std::string& path) {
    std::fprintf(stderr, format, path.c_str());
    EndRun(1);
}

[[noreturn]] void RefuseTooLarge(const std::string& path) {
    std::fprintf(stderr, msg::kInputTooLargeFormat, path.c_str(), static_cast<unsigned long>(kMaxInputBytes));
    EndRun(1);
}

// Reads at most kMaxInputBytes + 1 bytes: a file that grows past the limit
// while it is read is refused like one that was too large from the start.
std::optional<std::string> ReadAll(int fd) {
    std::string bytes;
    char chunk[16 * 1024];  // left as it is: every byte used is read into first
    while (bytes.size() <= kMaxInputBytes) {
        const long n = ReadSome(fd, chunk, static_cast<unsigned>(sizeof chunk));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::size_t FindNulUnit(const std::string& bytes, std::size_t unit) {
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit) {
        bool nul = true;
        for (std::size_t k = 0; k < unit; ++k) nul = nul && bytes[i + k] == '\0';
        if (nul) return i;
    }
    return std::string::npos;
}

bool StartsWith(const std::string& bytes, const char* prefix, std::size_t n) {
    return bytes.size() >= n && bytes.compare(0, n, prefix, n) == 0;
}

}  // namespace

std::size_t FindNulCharacter(const std::string& bytes) {
    if (StartsWith(bytes, "\xFF\xFE\0\0", 4) || StartsWith(bytes, "\0\0\xFE\xFF", 4) ||
        StartsWith(bytes, "<\0\0\0", 4) || StartsWith(bytes, "\0\0\0<", 4)) {
        return FindNulUnit(bytes, 4);
    }
    if (StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2) || StartsWith(bytes, "<\0", 2) ||
        StartsWith(bytes, "\0<", 2)) {
        return FindNulUnit(bytes, 2);
    }
    return FindNulUnit(bytes, 1);
}

std::optional<std::string> ReadInputFile(const std::string& path) {
    if (IsDirectoryByName(path.c_str())) Refuse(msg::kInputNotRegularFormat, path);
    const int fd = OpenForReading(path.c_str());
    if (fd < 0) return std::nullopt;
    Descriptor file(fd);
    FileStatus st{};
    if (StatusOf(fd, st) != 0) return std::nullopt;
    if (!IsRegular(st)) Refuse(msg::kInputNotRegularFormat, path);
    if (static_cast<unsigned long long>(st.st_size) > kMaxInputBytes) RefuseTooLarge(path);
    std::optional<std::string> bytes = ReadAll(fd);
    if (!bytes) return std::nullopt;
    if (bytes->size() > kMaxInputBytes) RefuseTooLarge(path);
    if (FindNulCharacter(*bytes) != std::string::npos) Refuse(msg::kInputHasNulFormat, path);
    return bytes;
}

}  // namespace qx
