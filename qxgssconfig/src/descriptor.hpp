// A file descriptor of the C run-time, closed once by its owner.
#pragma once

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qx {

inline int CloseDescriptor(int fd) {
#ifdef _WIN32
    return _close(fd);
#else
    return ::close(fd);
#endif
}

// Owns an open descriptor and closes it when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) CloseDescriptor(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now and reports the result; the destructor then does nothing.
    int Close() {
        const int r = CloseDescriptor(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

}  // namespace qx
