// The NUL-character search reads a file in the code unit its start shows, so
// that the zero bytes of a UTF-16 or UTF-32 file are not taken for NULs.
#include <string>

#include <gtest/gtest.h>

#include "input_file.hpp"

namespace qx {
namespace {

struct NulCase {
    const char* what;
    std::string bytes;
    std::size_t expected;
};

const std::size_t kNone = std::string::npos;

TEST(FindNulCharacter, ReadsTheCodeUnitTheStartShows) {
    using namespace std::string_literals;
    const NulCase cases[] = {
        {"bytes without NUL", "<a>x</a>"s, kNone},
        {"NUL after the root element", "<a/>\n\0garbage"s, 5},
        {"empty file", ""s, kNone},
        {"UTF-16LE by mark", "\xFF\xFE<\0a\0/\0>\0"s, kNone},
        {"UTF-16LE by first character", "<\0a\0/\0>\0"s, kNone},
        {"UTF-16BE by mark", "\xFE\xFF\0<\0a\0/\0>"s, kNone},
        {"UTF-16LE with a NUL character", "<\0a\0/\0>\0\0\0x\0"s, 8},
        {"UTF-16 zero bytes that straddle two units are no NUL", "\xFF\xFE" "a\0\0b"s, kNone},
        {"UTF-32LE by first character", "<\0\0\0a\0\0\0"s, kNone},
        {"UTF-32BE with a NUL character", "\0\0\0<\0\0\0\0"s, 4},
        {"a single zero byte in an 8-bit file", "\0"s, 0},
    };
    for (const NulCase& c : cases) EXPECT_EQ(FindNulCharacter(c.bytes), c.expected) << c.what;
}

}  // namespace
}  // namespace qx
