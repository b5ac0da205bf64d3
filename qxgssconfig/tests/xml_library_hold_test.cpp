// The XML library is started once per run and stopped again however the run
// ends; document loads inside the run only move the library's count.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "pipeline.hpp"
#include "xml_library_hold.hpp"

XERCES_CPP_NAMESPACE_USE

namespace qx {
namespace {

bool LibraryStarted() { return XMLPlatformUtils::fgMemoryManager != nullptr; }

TEST(XmlLibraryHold, StartsAndStopsInsideAHoldOnlyMoveTheCount) {
    ASSERT_FALSE(LibraryStarted());
    {
        const XmlLibraryHold hold;
        EXPECT_TRUE(LibraryStarted());
        XMLPlatformUtils::Initialize("en_US");  // as each document load does
        XMLPlatformUtils::Terminate();
        EXPECT_TRUE(LibraryStarted());
    }
    EXPECT_FALSE(LibraryStarted());
}

TEST(XmlLibraryHold, EveryRunLeavesTheLibraryStopped) {
    const std::filesystem::path config = std::filesystem::path(QX_SCHEMA_PATH).parent_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qx-xml-library-hold";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The shipped pair and schema, copied to a folder named as the system
    // names it (under Wine the source tree's path is no Windows path).
    for (const char* name : {"QxgssConfigFile.xsd", "QxgssLibConfigFile.xml", "QxgssUserConfigFile.xml"})
        std::filesystem::copy_file(config / name, dir / name);
    std::ofstream(dir / "broken.xml") << "<QxgssConfigFile";
    std::ofstream(dir / "invalid.xml") << "<NotAConfigFile/>";

    const std::string library = (dir / "QxgssLibConfigFile.xml").string();
    const std::string user = (dir / "QxgssUserConfigFile.xml").string();
    const std::string output = (dir / "out.bin").string();
    const struct {
        const char* name;
        std::string user;
        int status;
    } runs[] = {
        {"a good pair", user, 0},
        {"a document that is not well formed", (dir / "broken.xml").string(), 1},
        {"a document the schema refuses", (dir / "invalid.xml").string(), 1},
        {"a missing document", (dir / "missing.xml").string(), 1},
    };
    for (const auto& run : runs) {
        const char* argv[] = {"qxgssconfig", library.c_str(), run.user.c_str(), output.c_str()};
        EXPECT_EQ(RunCompiler(4, argv), run.status) << run.name;
        EXPECT_FALSE(LibraryStarted()) << run.name;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qx
