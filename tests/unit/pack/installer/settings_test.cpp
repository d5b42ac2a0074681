// The configuration block made of the settings and the payload's totals.
#include <gtest/gtest.h>

#include <string>

#include "pack/installer/settings.h"

namespace sfx::pack {
namespace {

TEST(PackConfigBlock, TotalsPastTheSignedLimitAreRefused) {
    ConfigBlock block;
    std::string error;
    InstallerSettings settings;
    EXPECT_TRUE(MakeConfigBlockFromTotals(settings, 1000, 1, kMaxInstallerSize, 1, &block, &error));
    EXPECT_EQ(block.ExpectedFileSize, 0x7FFFFFFF);
    EXPECT_FALSE(
        MakeConfigBlockFromTotals(settings, 1000, 1, kMaxInstallerSize + 1, 1, &block, &error));
    EXPECT_NE(error.find("2 GiB"), std::string::npos);
    EXPECT_FALSE(MakeConfigBlockFromTotals(settings, 1000, 0, 2000, 1, &block, &error));
}

// The installer starts the part of the setup command up to the first blank,
// behind its working folder: what cannot name a file there is refused.
TEST(PackSettings, ASetupProgramTheInstallerCannotStartIsRefused) {
    const struct {
        const char* command;
        const char* problem;  // "" when it can start
    } cases[] = {
        {"setup.exe", ""},
        {"setup.exe /q \"a b\"", ""},  // quotes among the arguments are theirs
        {"bin\\setup.exe /q", ""},
        {"", ""},  // no setup program at all
        {"\"My Setup\\setup.exe\"", "quotes do not group a path with blanks"},
        {"\"setup.exe\" /q", "quotes do not group a path with blanks"},
        {" setup.exe", "it begins with a blank"},
        {"C:\\Tools\\setup.exe", "a drive or a colon names no file there"},
        {"set*up.exe", "holds '*'"},
        {"bin\\ /q", "ends in a folder separator"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(SetupProgramProblem(c.command).find(c.problem), std::string::npos)
            << c.command << ": " << SetupProgramProblem(c.command);
        EXPECT_EQ(SetupProgramProblem(c.command).empty(), c.problem[0] == '\0') << c.command;
        InstallerSettings settings;
        settings.setupCommand = c.command;
        std::string error;
        EXPECT_EQ(CheckSettings(settings, &error), c.problem[0] == '\0') << c.command;
        if (c.problem[0] != '\0') {
            EXPECT_EQ(error.find("the installer could not start the setup command " +
                                 std::string(c.command) + ": "),
                      0u)
                << error;
        }
    }
}

}  // namespace
}  // namespace sfx::pack
