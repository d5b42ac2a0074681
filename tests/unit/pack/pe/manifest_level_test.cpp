// The execution level in a manifest, set and read.
#include "unit/pack/identity_fixture.h"

namespace sfx::pack {
namespace {

TEST(ManifestLevelTest, SetsTheLevelInTheFormsAManifestTakes) {
    const struct {
        const char* manifest;
        const char* expected;
    } cases[] = {
        {"<assembly><trustInfo><requestedExecutionLevel level=\"asInvoker\"/></trustInfo></assembly>",
         "<assembly><trustInfo><requestedExecutionLevel level=\"requireAdministrator\"/></trustInfo></assembly>"},
        {"<a:assembly><a:requestedExecutionLevel uiAccess='false' level = 'asInvoker'/></a:assembly>",
         "<a:assembly><a:requestedExecutionLevel uiAccess='false' level = 'requireAdministrator'/></a:assembly>"},
        {"<assembly><requestedExecutionLevel uiAccess=\"false\"/></assembly>",
         "<assembly><requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/></assembly>"},
        // A "level" that belongs to another attribute's name is not it.
        {"<assembly><requestedExecutionLevel xlevel=\"1\" level=\"asInvoker\"/></assembly>",
         "<assembly><requestedExecutionLevel xlevel=\"1\" level=\"requireAdministrator\"/></assembly>"},
        {"<assembly><dependency/></assembly>\n",
         "<assembly><dependency/><trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security>"
         "<requestedPrivileges><requestedExecutionLevel level=\"requireAdministrator\" "
         "uiAccess=\"false\"/></requestedPrivileges></security></trustInfo></assembly>\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        std::string error;
        ASSERT_TRUE(SetExecutionLevel(c.manifest, ExecutionLevel::RequireAdministrator, &out, &error))
            << c.manifest << ": " << error;
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(ReadExecutionLevel(out), "requireAdministrator");
    }
    std::string out;
    std::string error;
    EXPECT_FALSE(SetExecutionLevel("not xml", ExecutionLevel::AsInvoker, &out, &error));
    EXPECT_EQ(ReadExecutionLevel(DefaultManifest(ExecutionLevel::HighestAvailable)),
              "highestAvailable");
}

// What a text scan took for the element is only the element where the XML
// says so: a commented-out element, a level inside another attribute's
// value or in CDATA is none. uiAccess is read too. A manifest that is not
// well-formed is refused; Windows would not start the program either.
TEST(ManifestLevelTest, ReadsTheRealElementAsTheXmlParserSeesIt) {
    if (!ManifestsParsedAsXml()) GTEST_SKIP() << "this build has no XML parser";
    const struct {
        const char* what;
        const char* manifest;
        bool read;
        const char* level;
        const char* uiAccess;
    } cases[] = {
        {"commented out first",
         "<assembly><!-- <requestedExecutionLevel level=\"asInvoker\"/> -->"
         "<trustInfo><requestedExecutionLevel level=\"requireAdministrator\"/></trustInfo></assembly>",
         true, "requireAdministrator", ""},
        {"inside another attribute's value",
         "<assembly><requestedExecutionLevel note='x level=\"asInvoker\"' "
         "level=\"requireAdministrator\" uiAccess=\"true\"/></assembly>",
         true, "requireAdministrator", "true"},
        {"in CDATA only",
         "<assembly><description><![CDATA[<requestedExecutionLevel level=\"asInvoker\"/>]]>"
         "</description></assembly>",
         true, "", ""},
        {"uiAccess", "<assembly><requestedExecutionLevel level='asInvoker' uiAccess='true'/></assembly>",
         true, "asInvoker", "true"},
        {"not well-formed", "<assembly><requestedExecutionLevel level=\"asInvoker\"></assembly>",
         false, "", ""},
        {"not an assembly", "<other><requestedExecutionLevel level=\"asInvoker\"/></other>", false,
         "", ""},
    };
    for (const auto& c : cases) {
        ManifestRequest request;
        std::string error;
        ASSERT_EQ(ReadManifestRequest(c.manifest, &request, &error), c.read) << c.what << ": " << error;
        EXPECT_EQ(request.level, c.level) << c.what;
        EXPECT_EQ(request.uiAccess, c.uiAccess) << c.what;
    }
}

// The level is edited in place only where the parse of the result shows the
// edit in the real attribute; elsewhere the stub is refused, not changed in
// a comment or another attribute.
TEST(ManifestLevelTest, EditsOnlyTheRealAttribute) {
    if (!ManifestsParsedAsXml()) GTEST_SKIP() << "this build has no XML parser";
    const char* refused[] = {
        "<assembly><!-- <requestedExecutionLevel level=\"asInvoker\"/> -->"
        "<trustInfo><requestedExecutionLevel level=\"asInvoker\"/></trustInfo></assembly>",
        "<assembly><requestedExecutionLevel note=' level=\"asInvoker\"' level=\"asInvoker\"/></assembly>",
    };
    for (const char* manifest : refused) {
        std::string out, error;
        EXPECT_FALSE(SetExecutionLevel(manifest, ExecutionLevel::RequireAdministrator, &out, &error))
            << manifest << " became " << out;
        EXPECT_NE(error.find("cannot be set"), std::string::npos) << error;
    }
}

}  // namespace
// A build without an XML parser reads and edits only what a text scan cannot
// mistake: comments, CDATA, a second element or a second "level" inside the
// element are refused, never read as the level (checked in the Windows build
// of these tests; the Linux build parses).
TEST(ManifestLevelTest, WithoutAParserOnlyUnambiguousManifestsAreReadOrEdited) {
    if (ManifestsParsedAsXml()) GTEST_SKIP() << "this build parses manifests as XML";
    const char* refused[] = {
        "<assembly><!-- <requestedExecutionLevel level=\"asInvoker\"/> -->"
        "<trustInfo><requestedExecutionLevel level=\"requireAdministrator\"/></trustInfo></assembly>",
        "<assembly><requestedExecutionLevel note='x level=\"asInvoker\"' "
        "level=\"requireAdministrator\"/></assembly>",
        "<assembly><description><![CDATA[<requestedExecutionLevel level=\"asInvoker\"/>]]>"
        "</description></assembly>",
        "<assembly><requestedExecutionLevel level=\"asInvoker\"/>"
        "<requestedExecutionLevel level=\"requireAdministrator\"/></assembly>",
    };
    for (const char* manifest : refused) {
        ManifestRequest request;
        std::string error, out;
        EXPECT_FALSE(ReadManifestRequest(manifest, &request, &error)) << manifest;
        EXPECT_NE(error.find("no XML parser"), std::string::npos) << error;
        EXPECT_FALSE(SetExecutionLevel(manifest, ExecutionLevel::AsInvoker, &out, &error)) << manifest;
    }
    ManifestRequest request;
    std::string error, out;
    const char* plain =
        "<assembly><requestedExecutionLevel level='highestAvailable' uiAccess='true'>"
        "</requestedExecutionLevel></assembly>";
    ASSERT_TRUE(ReadManifestRequest(plain, &request, &error)) << error;
    EXPECT_EQ(request.level, "highestAvailable");
    EXPECT_EQ(request.uiAccess, "true");
    ASSERT_TRUE(SetExecutionLevel(plain, ExecutionLevel::RequireAdministrator, &out, &error)) << error;
    ASSERT_TRUE(ReadManifestRequest(out, &request, &error)) << error;
    EXPECT_EQ(request.level, "requireAdministrator");
    EXPECT_EQ(request.uiAccess, "true");
}

}  // namespace sfx::pack
