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


}  // namespace
}  // namespace sfx::pack
