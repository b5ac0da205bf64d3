// DER as the framework writes it: one element, its identifier byte, a
// definite and minimal length, its content. The token tests and the
// hostile-legs benchmark build the peer's tokens with it.
#pragma once

#include <cstddef>
#include <vector>

inline std::vector<unsigned char> Tlv(unsigned char id, const std::vector<unsigned char>& content) {
    std::vector<unsigned char> out{id};
    const std::size_t n = content.size();
    if (n < 0x80) {
        out.push_back((unsigned char)n);
    } else {
        std::vector<unsigned char> len;
        for (std::size_t v = n; v != 0; v >>= 8) len.insert(len.begin(), (unsigned char)(v & 0xFF));
        out.push_back((unsigned char)(0x80 | len.size()));
        out.insert(out.end(), len.begin(), len.end());
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}
