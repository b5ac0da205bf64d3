#include "output_file.hpp"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "binary_file.hpp"
#include "descriptor.hpp"
#include "messages.hpp"
#include "output_target.hpp"
#include "run_end.hpp"
#include "wide_path.hpp"

namespace qx {
namespace {

// Removes the temporary file unless it was committed.
class TemporaryFile {
public:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TemporaryFile() {
        if (fd_.get() >= 0) fd_.Close();  // closed before it can be removed
        if (!committed_) std::remove(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    int fd() const { return fd_.get(); }
    int Close() { return fd_.Close(); }
    void commit() { committed_ = true; }

private:
    std::string path_;
    Descriptor fd_;
    bool committed_ = false;
};

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    EndRun(1);
}

#ifdef _WIN32
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

int OpenTemporary(const std::string& target, std::string& path) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = target + "." + std::to_string(_getpid()) + "." + std::to_string(counter++) + ".tmp";
        const int fd = _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool Flush(int fd) { return _commit(fd) == 0; }
bool SetOwnerReadWrite(const std::string& path) { return _chmod(path.c_str(), _S_IREAD | _S_IWRITE) == 0; }

int OpenStream(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }
// MOVEFILE_WRITE_THROUGH returns only once the rename is on disk.
bool SyncDirectoryOf(const std::string&) { return true; }

bool Replace(const std::string& from, const std::string& to) {
    if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    errno = ErrnoOf(GetLastError());
    return false;
}
#else
int OpenTemporary(const std::string& target, std::string& path) {
    std::vector<char> name(target.begin(), target.end());
    for (char c : std::string(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    const int fd = mkstemp(name.data());  // mode 0600
    path = name.data();
    return fd;
}

bool Flush(int fd) { return fsync(fd) == 0; }
int OpenStream(const std::string& path) { return open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); }

// Makes the rename itself durable. A file system that can't sync a folder
// says so with EINVAL; there is nothing more to do then.
bool SyncDirectoryOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const Descriptor folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && (fsync(folder.get()) == 0 || errno == EINVAL);
}
bool SetOwnerReadWrite(const std::string& path) { return chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0; }
bool Replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
#endif

// A regular file (or a new one) is written beside the target and renamed
// over it, so a failed run never damages a good file.
void ReplaceAtomically(const CompilerState& s, const std::string& target) {
    std::string path;
    const int fd = OpenTemporary(target, path);
    if (fd < 0) Fail(msg::kOpenError);
    TemporaryFile temp(path, fd);

    WriteBinaryConfig(s, temp.fd());
    if (!Flush(temp.fd())) Fail(msg::kWriteError);
    if (!SetOwnerReadWrite(temp.path())) Fail(msg::kChmodError);
    if (temp.Close() != 0) Fail(msg::kWriteError);
    if (!Replace(temp.path(), target)) Fail(msg::kOpenError);
    temp.commit();
    if (!SyncDirectoryOf(target)) Fail(msg::kWriteError);
}

// A device or FIFO is written into as it is: it is neither replaced by a
// file nor has its permissions changed.
void WriteStraight(const CompilerState& s, const std::string& target) {
    Descriptor out(OpenStream(target));
    if (out.get() < 0) Fail(msg::kOpenError);
    WriteBinaryConfig(s, out.get());
    if (out.Close() != 0) Fail(msg::kWriteError);
}

}  // namespace

void WriteOutputFile(const CompilerState& s, const std::string& typed) {
    const OutputTarget target = ResolveOutputTarget(typed);
    switch (target.kind) {
        case OutputKind::File:
            ReplaceAtomically(s, target.path);
            return;
        case OutputKind::Stream:
            WriteStraight(s, target.path);
            return;
        case OutputKind::Directory:
            std::fprintf(stderr, msg::kOutputIsDirectoryFormat, typed.c_str());
            EndRun(1);
        case OutputKind::Unsupported:
            std::fprintf(stderr, msg::kOutputUnsupportedFormat, typed.c_str());
            EndRun(1);
    }
}

}  // namespace qx
