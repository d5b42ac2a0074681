// Warnings about names that pack but would not work as meant on Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/installer/payload_names.h"

namespace sfx::pack {
namespace {

TEST(PackPayloadNames, WarnsAboutNamesDifferingOnlyInCase) {
    InstallerSettings settings;
    const std::vector<std::string> warnings =
        CheckPayloadNames(settings, {"README.TXT", "bin\\caf\xE9", "BIN\\CAF\xC9", "readme.txt"});
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("differ only in letter case"), std::string::npos);
    EXPECT_NE(warnings[1].find("README.TXT and readme.txt"), std::string::npos);
    EXPECT_TRUE(CheckPayloadNames(settings, {"a.txt", "b.txt"}).empty());
}

}  // namespace
}  // namespace sfx::pack
