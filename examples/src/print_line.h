// The programs' output: a line of the report on stdout, byte for byte (a
// peer's message may hold any bytes, NUL included), and a block of lines on
// stderr. Each goes out whole and flushed, also when a server's connections
// print at the same time.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace qxexample {

inline std::mutex& OutputLock() {
    static std::mutex lock;
    return lock;
}

inline void PrintLine(const std::string& label, const std::string& text) {
    const std::lock_guard<std::mutex> guard(OutputLock());
    std::fwrite(label.data(), 1, label.size(), stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// `text` holds whole lines; stdout is flushed first so that the two streams
// keep their order when they share a terminal.
inline void PrintErrorLines(const std::string& text) {
    const std::lock_guard<std::mutex> guard(OutputLock());
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace qxexample
