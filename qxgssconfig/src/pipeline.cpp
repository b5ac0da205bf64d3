/*
 * Compiles a library and a user configuration document into the binary output file. RunCompiler
 * checks the argument count, keeps the XML library started for the run, builds the state and
 * passes the first two paths to MergeConfigFiles. MergeConfigFiles parses each document into its
 * own table, chosen through s.current, validates both, merges them into the merged table and runs
 * the mechanism and QOP checks. The third path is written only when the merge returns 1. Failures
 * deep in the run arrive as RunEnded and return its status, and either out-of-memory exception
 * returns 1.
 */
#include "pipeline.hpp"

#include <cstdio>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "binary_file.hpp"
#include "document_tables.hpp"
#include "legal_values.hpp"
#include "merge.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "rules.hpp"
#include "run_end.hpp"
#include "schema_search.hpp"
#include "xml_library_hold.hpp"
#include "xml_loader.hpp"

namespace qx {

int MergeConfigFiles(CompilerState& s, const std::string& libraryPath, const std::string& userPath) {
    // All three tables are emptied so that the parse and merge start from nothing.
    s.library.clear();
    s.user.clear();
    s.merged.clear();

    const std::string schema = FindSchemaFile(libraryPath, userPath);

    // s.current picks the table ParseConfigDocument records into, so it must be set before each
    // parse.
    s.current = &s.library;
    s.current->resetLastIndices();
    ParseConfigDocument(s, libraryPath, schema);

    s.legalValuesIndex = FindFirstElement(s, s.library, "LegalValues");
    // A negative index (no LegalValues element) or one with no children stops the merge with 0
    // before the user file is read.
    if (s.legalValuesIndex < 0 || s.library.elements[s.legalValuesIndex].childCount == 0) {
        std::fputs(msg::kNoLegalValues, stdout);
        return 0;
    }
    s.legalValuesCount = s.library.elements[s.legalValuesIndex].childCount;

    if (ValidateLibraryDocument(s) < 0) {
        std::fputs(msg::kCorrectLibrary, stdout);
        return 0;
    }

    s.current = &s.user;
    s.current->resetLastIndices();
    ParseConfigDocument(s, userPath, schema);
    if (ValidateUserDocument(s) < 0) {
        std::fputs(msg::kCorrectUser, stdout);
        return 0;
    }

    if (!IsUserFile(s)) {
        std::fputs(msg::kNoConfigFileType, stdout);
        std::fputs(msg::kCorrectUser, stdout);
        return 0;
    }

    s.current = &s.merged;
    s.current->resetLastIndices();
    // The merge starts at element 0 of both tables, and only when both documents recorded at least
    // one element.
    if (s.user.elementLast >= 0 && s.library.elementLast >= 0) MergeElements(s, 0, 0);
    RebuildParentLinks(s);
    RegroupElements(s);

    // Each check counts as failing on zero or below, not only on negative values.
    if (CheckMechanisms(s) <= 0) {
        std::fputs(msg::kCorrectXmlFiles, stdout);
        return 0;
    }
    if (CheckGlobalQops(s) <= 0) {
        std::fputs(msg::kCorrectGlobalQops, stdout);
        return 0;
    }
    if (CheckMechQops(s) <= 0) {
        std::fputs(msg::kCorrectMechQops, stdout);
        return 0;
    }
    return 1;
}

int RunCompiler(int argc, const char* const* argv) {
    try {
        if (argc != 4) {
            std::fputs(msg::kUsage, stdout);
            return 1;
        }
        XmlLibraryHold xmlLibrary;  // set up once for both documents
        auto state = MakeCompilerState();
        state->grammars = xmlLibrary.grammars();
        // A result below 1 means the merge stopped after printing its own correction message.
        if (MergeConfigFiles(*state, argv[1], argv[2]) < 1) {
            std::fputs(msg::kProblemMerging, stdout);
            return 1;
        }
        WriteOutputFile(*state, argv[3]);
        std::printf(msg::kWrittenFormat, argv[3]);
        return 0;
    } catch (const RunEnded& end) {
        return end.status;
    } catch (const xercesc::OutOfMemoryException&) {
        // The XML library's allocation failure, wherever it is met.
        std::fputs(msg::kOutOfMemoryException, stderr);
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs(msg::kOutOfVirtualMemory, stderr);
        return 1;
    }
}

}  // namespace qx
