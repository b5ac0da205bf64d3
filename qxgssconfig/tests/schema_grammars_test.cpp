// A schema is compiled once per run and reused only for loads against the
// same schema file: a document loaded against another schema is validated
// against that one.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler_state.hpp"
#include "run_end.hpp"
#include "xml_library_hold.hpp"
#include "xml_loader.hpp"

namespace qx {
namespace {

// Status of one load: 0 recorded, else the status the run ended with.
int Load(CompilerState& s, const std::string& document, const std::string& schema) {
    try {
        return ParseConfigDocument(s, document, schema);
    } catch (const RunEnded& end) {
        return end.status;
    }
}

TEST(SchemaGrammars, EachSchemaFileValidatesTheLoadsAgainstIt) {
    const std::filesystem::path config = std::filesystem::path(QX_SCHEMA_PATH).parent_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qx-schema-grammars";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(config / "QxgssUserConfigFile.xml", dir / "user.xml");
    std::filesystem::copy_file(config / "QxgssConfigFile.xsd", dir / "shipped.xsd");
    // Allows only a root element the configuration files don't have.
    std::ofstream(dir / "other.xsd") << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                        "<xs:element name=\"Other\"/></xs:schema>";
    // Names a type nobody defines: compiling it reports an error.
    std::ofstream(dir / "broken.xsd") << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                         "<xs:element name=\"QxgssConfig\" type=\"Missing\"/></xs:schema>";
    const std::string user = (dir / "user.xml").string();
    const std::string shipped = (dir / "shipped.xsd").string();
    const std::string other = (dir / "other.xsd").string();
    const std::string broken = (dir / "broken.xsd").string();

    const struct {
        const char* name;
        std::vector<std::string> schemas;  // one load of the user file each
        std::vector<int> statuses;
    } runs[] = {
        {"the same schema twice", {shipped, shipped}, {0, 0}},
        {"another schema after a compiled one", {shipped, other}, {0, 1}},
        {"the compiled schema after a refusing one", {other, shipped}, {1, 0}},
        {"back to the first schema", {shipped, other, shipped}, {0, 1, 0}},
        {"a schema with an error is compiled again, and fails again", {broken, broken, shipped}, {1, 1, 0}},
    };
    for (const auto& run : runs) {
        XmlLibraryHold hold;
        ASSERT_NE(hold.grammars(), nullptr);
        auto state = MakeCompilerState();
        state->grammars = hold.grammars();
        for (std::size_t i = 0; i < run.schemas.size(); ++i) {
            state->current = &state->user;
            EXPECT_EQ(Load(*state, user, run.schemas[i]), run.statuses[i]) << run.name << ", load " << i + 1;
            if (run.statuses[i] == 0) {
                EXPECT_GE(state->user.elementLast, 0) << run.name << ", load " << i + 1;
            }
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qx
