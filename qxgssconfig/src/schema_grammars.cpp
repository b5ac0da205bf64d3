/*
 * Keeps one grammar pool per schema path, found by a linear search and made on the first request
 * for that path.
 */
#include "schema_grammars.hpp"

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/util/PlatformUtils.hpp>

XERCES_CPP_NAMESPACE_USE

namespace qx {

std::unique_ptr<XMLGrammarPool> MakeGrammarPool() {
    return std::make_unique<XMLGrammarPoolImpl>(XMLPlatformUtils::fgMemoryManager);
}

SchemaGrammar& SchemaGrammars::For(const std::string& schemaPath) {
    for (const auto& grammar : grammars_)
        if (grammar->path == schemaPath) return *grammar;
    // Entries are held through unique_ptr, so a returned reference stays valid when the vector
    // grows.
    grammars_.push_back(std::make_unique<SchemaGrammar>(SchemaGrammar{schemaPath, MakeGrammarPool()}));
    return *grammars_.back();
}

}  // namespace qx
