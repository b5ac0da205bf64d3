// Small DER surgery on negotiation tokens, as a relay between client and
// server would do it: split a constructed element into its children, drop
// or replace a child, and wrap the result again with a fresh length.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace der_edit {

struct Element {
    unsigned char tag = 0;
    std::string content;
};

inline std::string Encode(unsigned char tag, const std::string& content) {
    std::string out(1, (char)tag);
    const size_t n = content.size();
    if (n < 0x80) {
        out += (char)n;
    } else {
        std::string bytes;
        for (size_t v = n; v != 0; v >>= 8) bytes.insert(bytes.begin(), (char)(v & 0xFF));
        out += (char)(0x80 | bytes.size());
        out += bytes;
    }
    return out + content;
}

// The elements that follow one another in `bytes` (empty on a malformed
// length, which the tokens under test never have).
inline std::vector<Element> Split(const std::string& bytes) {
    std::vector<Element> out;
    size_t at = 0;
    while (at + 2 <= bytes.size()) {
        Element e;
        e.tag = (unsigned char)bytes[at++];
        size_t n = (unsigned char)bytes[at++];
        if (n & 0x80) {
            const size_t count = n & 0x7F;
            n = 0;
            for (size_t k = 0; k < count && at < bytes.size(); ++k) n = n << 8 | (unsigned char)bytes[at++];
        }
        if (at + n > bytes.size()) return {};
        e.content = bytes.substr(at, n);
        at += n;
        out.push_back(e);
    }
    return out;
}

inline std::string Join(const std::vector<Element>& elements) {
    std::string out;
    for (const Element& e : elements) out += Encode(e.tag, e.content);
    return out;
}

// The token's top element with its items edited by `edit`, re-encoded.
template <typename Edit>
std::string EditTop(const std::string& token, unsigned char new_top_tag, Edit edit) {
    const std::vector<Element> top = Split(token);
    if (top.size() != 1) return {};
    std::vector<Element> items = Split(top[0].content);
    edit(items);
    return Encode(new_top_tag, Join(items));
}

inline void Remove(std::vector<Element>& items, unsigned char tag) {
    std::vector<Element> kept;
    for (const Element& e : items)
        if (e.tag != tag) kept.push_back(e);
    items = kept;
}

inline void Put(std::vector<Element>& items, unsigned char tag, const std::string& content) {
    for (Element& e : items) {
        if (e.tag == tag) {
            e.content = content;
            return;
        }
    }
    items.push_back({tag, content});
}

}  // namespace der_edit
