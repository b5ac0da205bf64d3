// What the output path names, found before anything is written: the file to
// replace (following symbolic links to the file they name), a device or FIFO
// to write straight into, or something the compiler refuses to write to.
#pragma once

#include <string>

namespace qx {

enum class OutputKind {
    File,         // a regular file, or nothing yet: replaced atomically at `path`
    Stream,       // a character device or FIFO: written straight into
    Directory,    // refused
    Unsupported,  // a socket, a block device and the like: refused
};

struct OutputTarget {
    OutputKind kind;
    std::string path;  // the path to write: the typed path with links followed
};

// Ends the run with the opening error when the links can't be followed.
OutputTarget ResolveOutputTarget(const std::string& typed);

}  // namespace qx
