// The DEBUGGSS trace file, opened without ever waiting on it.
#ifndef DIRSCOUT_TRACE_FILE_H
#define DIRSCOUT_TRACE_FILE_H

#include <cstdio>

namespace dirscout {

// Opens the named file for writing in text mode, created or truncated, as
// fopen(name, "w") does. Null when it cannot be opened, and also when it is
// a pipe or socket: writing there could hold the program until someone
// reads, so nothing is traced into one.
std::FILE* openTraceFile(const char* name);

}  // namespace dirscout

#endif
