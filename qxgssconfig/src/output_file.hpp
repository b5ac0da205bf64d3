// Writes the binary file so that a failed run never damages a good one: the
// whole file goes to a temporary file in the target's directory (mode 0600),
// is flushed to disk, and then replaces the target in one step, after which
// the directory is synced. A symbolic link is followed and the file it names
// is replaced; a character device or FIFO is written straight into (so
// /dev/null makes the run a check that writes nothing); a directory is
// refused.
#pragma once

#include <string>

#include "compiler_state.hpp"

namespace qx {

// Ends the run with the driver's messages on failure; a file target is then
// unchanged and no temporary file remains. Messages name the path as typed.
void WriteOutputFile(const CompilerState& s, const std::string& typed);

}  // namespace qx
