/*
 * Checks the attribute values and texts of a document's elements against entries in the library's
 * LegalValues section: the LegalValues element at legalValuesIndex followed by its
 * legalValuesCount entries. ValidateRange walks one document's elements in index order and stops
 * at the first illegal value. The library is checked only after its section, and the user document
 * everywhere but its own section.
 */
#include "legal_values.hpp"

#include <cstdio>
#include <cstring>

#include "compare.hpp"
#include "messages.hpp"
#include "tokens.hpp"

namespace qx {
namespace {

constexpr std::size_t kMaxMechanismNameLength = 8;

// The records of the section: the LegalValues element and its entries.
int SectionFirst(const CompilerState& s) { return s.legalValuesIndex; }
int SectionLast(const CompilerState& s) {
    // With the section at 10 and 3 entries, the range is 10 to 13, cut to the library's last
    // element if that comes first.
    const int last = s.legalValuesIndex + s.legalValuesCount;
    return last <= s.library.elementLast ? last : s.library.elementLast;
}

bool EntryHasAttributeNamed(const CompilerState& s, const ElementRecord& entry, const char* name) {
    for (int a = entry.firstAttribute; a < entry.firstAttribute + entry.attributeCount; ++a) {
        if (EqualsIgnoreCase(s.str(s.library.attributes[a].name), name)) return true;
    }
    return false;
}

bool EntryTextContains(const CompilerState& s, const ElementRecord& entry, const char* value) {
    for (int t = entry.firstText; t < entry.firstText + entry.textCount; ++t) {
        if (ContainsIgnoreCase(s.str(s.library.texts[t].value), value)) return true;
    }
    return false;
}

}  // namespace

int CheckAttributeLegal(CompilerState& s, const ElementRecord& e, const AttributeRecord* attributes) {
    int result = 1;
    const char* elementName = s.str(e.name);
    for (int a = e.firstAttribute; a < e.firstAttribute + e.attributeCount; ++a) {
        const char* name = s.str(attributes[a].name);
        const char* value = s.str(attributes[a].value);

        // A name that is too long is printed and remembered, but later attributes are still
        // checked; an illegal value below returns at once.
        if (EqualsIgnoreCase(elementName, "Mechanism") && EqualsIgnoreCase(name, "Name") &&
            std::strlen(value) > kMaxMechanismNameLength) {
            std::printf(msg::kNameLengthFormat, name, value);
            result = -1;
        }

        const ElementRecord* attributeEntry = nullptr;
        const ElementRecord* elementEntry = nullptr;
        for (int i = SectionFirst(s); i <= SectionLast(s); ++i) {
            const ElementRecord& r = s.library.elements[i];
            const char* entryName = s.str(r.name);
            if (EqualsIgnoreCase(entryName, name)) attributeEntry = &r;
            if (EqualsIgnoreCase(entryName, elementName)) elementEntry = &r;
            // The first record matching either name ends the search, so a later record matching
            // the other name is not found.
            if (attributeEntry || elementEntry) break;
        }
        // A value with no entry for its attribute or its element is not constrained.
        if (!attributeEntry && !elementEntry) continue;

        bool accepted = false;
        if (attributeEntry) {
            // The value passes if the entry has an attribute of that name or a text containing it,
            // compared ignoring case.
            accepted = EntryHasAttributeNamed(s, *attributeEntry, value) || EntryTextContains(s, *attributeEntry, value);
        }
        if (!accepted && elementEntry) accepted = EntryHasAttributeNamed(s, *elementEntry, name);
        if (!accepted) {
            std::printf(msg::kIllegalAttributeFormat, name, value);
            return -1;
        }
    }
    return result;
}

int CheckTextLegal(CompilerState& s, const ElementRecord& e) {
    const ElementRecord* entry = nullptr;
    // No break here: the last matching entry is used.
    for (int i = SectionFirst(s); i <= SectionLast(s); ++i) {
        if (EqualsIgnoreCase(s.str(s.library.elements[i].name), s.str(e.name))) entry = &s.library.elements[i];
    }
    if (!entry) return 0;
    // Texts come from the current tables, so current must be the document e belongs to; entries
    // always come from the library.
    const DocumentTables& current = *s.current;
    for (int t = e.firstText; t < e.firstText + e.textCount; ++t) {
        // Every word of the text must be an attribute name of the entry.
        for (const std::string& word : SplitWords(s.str(current.texts[t].value))) {
            if (!EntryHasAttributeNamed(s, *entry, word.c_str())) {
                std::printf(msg::kIllegalTextFormat, word.c_str());
                return -1;
            }
        }
    }
    return 1;
}

namespace {

// Checks the elements first..last of a document, in index order, leaving out
// skipFirst..skipLast; stops at the first illegal value.
int ValidateRange(CompilerState& s, const DocumentTables& doc, int first, int skipFirst, int skipLast) {
    for (int i = first; i <= doc.elementLast; ++i) {
        if (i >= skipFirst && i <= skipLast) continue;
        const ElementRecord& e = doc.elements[i];
        if (e.attributeCount > 0 && CheckAttributeLegal(s, e, doc.attributes.data()) < 0) return -1;
        if (e.textCount > 0 && CheckTextLegal(s, e) < 0) return -1;
    }
    return 1;
}

}  // namespace

int ValidateLibraryDocument(CompilerState& s) {
    // Starts just past the section's last entry; 0 to -1 is an empty skip range.
    return ValidateRange(s, s.library, s.legalValuesIndex + s.legalValuesCount + 1, 0, -1);
}

int ValidateUserDocument(CompilerState& s) {
    const DocumentTables& u = s.user;
    // The user's own LegalValues section, a child of the root, with
    // everything below it: it extends the library's section rather than
    // being held against it.
    int skipFirst = 0;
    int skipLast = -1;
    for (int i = 1; i <= u.elementLast; ++i) {
        if (u.elements[i].level == 1 && EqualsIgnoreCase(s.str(u.elements[i].name), "LegalValues")) {
            skipFirst = skipLast = i;
            while (skipLast < u.elementLast && u.elements[skipLast + 1].level > 1) ++skipLast;
            // Only the first such section is left out.
            break;
        }
    }
    return ValidateRange(s, u, 0, skipFirst, skipLast);
}

}  // namespace qx
