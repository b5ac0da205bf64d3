// Keeps the XML library started for a whole compiler run.
#pragma once

#include <optional>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "schema_grammars.hpp"

namespace qx {

// The library counts nested starts: while a hold is alive, each document
// load's own start and stop (ParseConfigDocument) only moves the count, so
// the library's set-up, its Unicode range tables among it, is done once per
// run instead of once per document. A start that fails here is left to the
// first document load, which tries again and reports it in its own words.
// The hold also keeps the run's compiled schemas, which must not outlive the
// library.
class XmlLibraryHold {
public:
    XmlLibraryHold() {
        try {
            XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize("en_US");
            grammars_.emplace();
        } catch (const XERCES_CPP_NAMESPACE::XMLException&) {
        }
    }
    ~XmlLibraryHold() {
        if (!grammars_) return;
        grammars_.reset();
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate();
    }
    XmlLibraryHold(const XmlLibraryHold&) = delete;
    XmlLibraryHold& operator=(const XmlLibraryHold&) = delete;

    // The run's compiled schemas; none when the library could not be started.
    SchemaGrammars* grammars() { return grammars_ ? &*grammars_ : nullptr; }

private:
    std::optional<SchemaGrammars> grammars_;
};

}  // namespace qx
