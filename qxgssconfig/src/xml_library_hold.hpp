// Keeps the XML library started for a whole compiler run.
#pragma once

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

namespace qx {

// The library counts nested starts: while a hold is alive, each document
// load's own start and stop (ParseConfigDocument) only moves the count, so
// the library's set-up, its Unicode range tables among it, is done once per
// run instead of once per document. A start that fails here is left to the
// first document load, which tries again and reports it in its own words.
class XmlLibraryHold {
public:
    XmlLibraryHold() {
        try {
            XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize("en_US");
            started_ = true;
        } catch (const XERCES_CPP_NAMESPACE::XMLException&) {
        }
    }
    ~XmlLibraryHold() {
        if (started_) XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate();
    }
    XmlLibraryHold(const XmlLibraryHold&) = delete;
    XmlLibraryHold& operator=(const XmlLibraryHold&) = delete;

private:
    bool started_ = false;
};

}  // namespace qx
