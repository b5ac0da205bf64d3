#include "xml_loader.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/framework/XMLGrammarPool.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>

#include "dom_recorder.hpp"
#include "error_reporter.hpp"
#include "guarded_parser.hpp"
#include "input_file.hpp"
#include "local_text.hpp"
#include "messages.hpp"
#include "run_end.hpp"
#include "schema_grammars.hpp"

XERCES_CPP_NAMESPACE_USE

namespace qx {
namespace {

// Stops the XML library when a load ends, however it ends.
struct XmlLibrarySession {
    ~XmlLibrarySession() { XMLPlatformUtils::Terminate(); }
};

// Refuses every external entity, DTD and schema the document asks for: the
// parser reads only the file it is given and the schema loaded beforehand.
class RefuseAllResolver : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier*) override { return nullptr; }
};

const XMLCh* AsXmlCh(const std::u16string& s) { return reinterpret_cast<const XMLCh*>(s.c_str()); }

void ConfigureParser(XercesDOMParser& parser, const std::u16string& schemaPath) {
    parser.setValidationScheme(XercesDOMParser::Val_Auto);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationSchemaFullChecking(true);
    parser.setCreateEntityReferenceNodes(false);
    parser.setExternalNoNamespaceSchemaLocation(AsXmlCh(schemaPath));
    // Nothing but the two input files and the located schema is ever read.
    parser.setDisableDefaultEntityResolution(true);
    parser.setLoadExternalDTD(false);
    parser.setLoadSchema(false);
    parser.useCachedGrammarInParse(true);
}

// Parses token by token and stops at the first limit the document breaks.
// Returns the limit broken, or None when the parser ran to its end.
ParseLimit ParseGuarded(GuardedDomParser& parser, const InputSource& source) {
    XMLPScanToken token;
    bool more = parser.parseFirst(source, token);
    while (more && parser.broken() == ParseLimit::None) more = parser.parseNext(token);
    if (more) parser.parseReset(token);
    return parser.broken();
}

// The message of a broken limit; the run then ends.
void ReportLimit(ParseLimit limit, const std::string& xmlPath) {
    switch (limit) {
        case ParseLimit::Doctype: std::fprintf(stderr, msg::kDoctypeFormat, xmlPath.c_str()); break;
        case ParseLimit::Depth: std::fprintf(stderr, msg::kTooDeepFormat, kMaxDepth); break;
        case ParseLimit::Elements: std::fprintf(stderr, msg::kTooManyElementsFormat, kMaxElements); break;
        case ParseLimit::Attributes: std::fprintf(stderr, msg::kTooManyAttributesFormat, kMaxAttributes); break;
        case ParseLimit::None: break;
    }
}

// A path in the library's 16-bit form; a path that is no text of the local
// code page cannot be named to the library and ends the run.
std::u16string PathForLibrary(const std::string& path) {
    std::optional<std::u16string> wide = FromLocal(path.c_str());
    if (!wide) {
        std::fprintf(stderr, msg::kPathNotLocalTextFormat, path.c_str());
        EndRun(1);
    }
    return std::move(*wide);
}

}  // namespace

int ParseConfigDocument(CompilerState& s, const std::string& xmlPath, const std::string& schemaPath) {
    try {
        XMLPlatformUtils::Initialize("en_US");
    } catch (const XMLException& e) {
        std::fputs(msg::kInitError, stderr);
        std::fputs(msg::kInitExceptionMessage, stderr);
        std::fputs(ToLocal(e.getMessage()).c_str(), stderr);
        std::fputs("\n", stderr);
        return 1;
    }
    XmlLibrarySession session;

    s.current->resetLastIndices();

    const std::optional<std::string> bytes = ReadInputFile(xmlPath);

    // The schema is compiled by the first load against it and reused by
    // later loads of the run; without the run's grammars the load compiles
    // it into a pool of its own.
    std::unique_ptr<XMLGrammarPool> ownPool;
    SchemaGrammar* shared = s.grammars ? &s.grammars->For(schemaPath) : nullptr;
    if (!shared) ownPool = MakeGrammarPool();
    XMLGrammarPool* pool = shared ? shared->pool.get() : ownPool.get();

    SecurityManager security;
    RefuseAllResolver resolver;
    QxgssParserErrorReporter reporter;
    auto parser = std::make_unique<GuardedDomParser>(pool);
    const std::u16string schema = PathForLibrary(schemaPath);
    const std::u16string document = PathForLibrary(xmlPath);
    ConfigureParser(*parser, schema);
    parser->setSecurityManager(&security);
    parser->setXMLEntityResolver(&resolver);
    parser->setErrorHandler(&reporter);

    bool failed = false;
    ParseLimit broken = ParseLimit::None;
    try {
        if (!shared || !shared->compiled) {
            LocalFileInputSource schemaSource(AsXmlCh(schema));
            parser->loadGrammar(schemaSource, Grammar::SchemaGrammarType, true);
            if (shared && !reporter.sawErrors()) shared->compiled = true;
        }
        if (!reporter.sawErrors()) {
            // The bytes already read are the bytes parsed, under the file's
            // own name; a file that could not be opened is left to the
            // parser, which reports it.
            LocalFileInputSource documentSource(AsXmlCh(document));
            if (bytes) {
                MemBufInputSource memory(reinterpret_cast<const XMLByte*>(bytes->data()), bytes->size(),
                                         documentSource.getSystemId());
                broken = ParseGuarded(*parser, memory);
            } else {
                parser->parse(documentSource);
            }
        }
    } catch (const OutOfMemoryException&) {
        std::fputs(msg::kOutOfMemoryException, stderr);
        failed = true;
    } catch (const XMLException& e) {
        std::fputs(msg::kParseErrorMessage, stderr);
        std::fputs(ToLocal(e.getMessage()).c_str(), stderr);
        std::fputs("\n", stderr);
        failed = true;
    } catch (const DOMException& e) {
        std::fputs(msg::kDomErrorStart, stderr);
        std::fputs(xmlPath.c_str(), stderr);
        std::fputs("'\n", stderr);
        std::fputs(msg::kDomErrorCode, stderr);
        std::fprintf(stderr, "%d\n", static_cast<int>(e.code));
        XMLCh text[2048];
        if (DOMImplementation::loadDOMExceptionMsg(e.code, text, 2047)) {
            std::fputs(msg::kDomErrorMessage, stderr);
            std::fputs(ToLocal(text).c_str(), stderr);
            std::fputs("\n", stderr);
        }
        failed = true;
    } catch (...) {
        std::fputs(msg::kUnknownParseError, stderr);
        std::fputs("\n", stderr);
        failed = true;
    }

    if (failed || broken != ParseLimit::None || reporter.sawErrors()) {
        ReportLimit(broken, xmlPath);
        parser.reset();
        EndRun(1);
    }

    RecordDomNode(s, parser->getDocument());
    parser.reset();
    return 0;
}

}  // namespace qx
