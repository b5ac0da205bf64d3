// The schemas a run has compiled, one grammar pool per schema file, so that
// a schema both documents are validated against is read and compiled once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <xercesc/framework/XMLGrammarPool.hpp>

namespace qx {

// One schema file and the pool its grammar is compiled into. `compiled` is
// set once a load has compiled the file without an error; until then each
// load compiles it (and reports its errors) afresh.
struct SchemaGrammar {
    std::string path;
    std::unique_ptr<xercesc::XMLGrammarPool> pool;
    bool compiled = false;
};

// Made and destroyed while the XML library is started: the pools are the
// library's objects. Each schema path gets a pool of its own, so documents
// validated against different files never share a grammar.
class SchemaGrammars {
public:
    // The entry for a schema path (as FindSchemaFile returns it), made with
    // an empty pool on first ask.
    SchemaGrammar& For(const std::string& schemaPath);

private:
    std::vector<std::unique_ptr<SchemaGrammar>> grammars_;
};

// An empty grammar pool on the library's memory manager.
std::unique_ptr<xercesc::XMLGrammarPool> MakeGrammarPool();

}  // namespace qx
