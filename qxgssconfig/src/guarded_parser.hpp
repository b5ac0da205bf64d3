// The validating DOM parser with the limits of a configuration document
// applied while it reads, not after: a DOCTYPE, nesting deeper than
// kMaxDepth, more elements or attributes than the tables hold. The parser
// notes the first limit broken; the loader parses token by token and stops
// there, so a hostile file costs no more than the limit's worth of work.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>

namespace qx {

// Far beyond the deepest element the schema allows, far below where the
// XML library's cost per level starts to tell.
constexpr int kMaxDepth = 32;

enum class ParseLimit { None, Doctype, Depth, Elements, Attributes };

class GuardedDomParser : public xercesc::XercesDOMParser {
public:
    // Parses with the grammars of `pool` (not owned; it must outlive the
    // parser).
    explicit GuardedDomParser(xercesc::XMLGrammarPool* pool);

    // The first limit the document broke, or None.
    ParseLimit broken() const { return broken_; }

    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override;
    void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) override;

private:
    void Break(ParseLimit limit);

    ParseLimit broken_ = ParseLimit::None;
    int depth_ = 0;
    long elements_ = 0;
    long attributes_ = 0;
};

}  // namespace qx
