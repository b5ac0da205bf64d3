// Reads a configuration file whole before the parser sees it, and refuses
// what cannot be one: anything but a regular file (a FIFO would block the
// run, a directory has no content), a file larger than any configuration the
// tables can hold, and a file that holds a NUL character (the parser would
// silently stop reading there).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qx {

// 512 elements, 1,024 attributes and 1,024 texts with generous names and
// values, plus comments, stay well below this; the shipped pair is under
// 8 KB together.
constexpr std::size_t kMaxInputBytes = 1024 * 1024;

// The file's bytes; nothing when the path cannot be opened at all (the
// parser then reports the file as it always has). Ends the run with a message
// that names the path, as typed, when the file is refused.
std::optional<std::string> ReadInputFile(const std::string& path);

// Index of the first byte of the first NUL character of an XML text, read in
// the code unit its start shows (UTF-16 or UTF-32 by byte-order mark or by
// "<" as the first character, bytes otherwise); npos when there is none.
std::size_t FindNulCharacter(const std::string& bytes);

}  // namespace qx
