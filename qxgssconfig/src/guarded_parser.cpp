/*
 * Counts depth, elements and attributes as the validating DOM parser reports each start tag, and
 * notes the first limit crossed. From then on it stops passing element events to the base class,
 * so the document tree grows no further. A DOCTYPE counts as a broken limit the moment it is
 * declared.
 */
#include "guarded_parser.hpp"

#include <xercesc/util/PlatformUtils.hpp>

#include "records.hpp"

XERCES_CPP_NAMESPACE_USE

namespace qx {

GuardedDomParser::GuardedDomParser(XMLGrammarPool* pool)
    : XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, pool) {}

// Only the first limit is kept; later ones leave it unchanged.
void GuardedDomParser::Break(ParseLimit limit) {
    if (broken_ == ParseLimit::None) broken_ = limit;
}

void GuardedDomParser::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                    const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                                    const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    // An empty element gets no end event, so it adds no level.
    if (!isEmpty) ++depth_;
    ++elements_;
    attributes_ += static_cast<long>(attrCount);
    if (depth_ > kMaxDepth) Break(ParseLimit::Depth);
    if (elements_ > kMaxElements) Break(ParseLimit::Elements);
    if (attributes_ > kMaxAttributes) Break(ParseLimit::Attributes);
    // Counting comes first, so depth stays balanced with endElement even for events that are no
    // longer passed on.
    if (broken_ != ParseLimit::None) return;
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
}

void GuardedDomParser::endElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                                  const XMLCh* const elemPrefix) {
    --depth_;
    if (broken_ != ParseLimit::None) return;
    XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
}

void GuardedDomParser::doctypeDecl(const DTDElementDecl& elemDecl, const XMLCh* const publicId,
                                   const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) {
    // Noted before the base class handles the declaration, which still happens.
    Break(ParseLimit::Doctype);
    XercesDOMParser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
}

}  // namespace qx
