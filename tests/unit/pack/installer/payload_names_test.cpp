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

// The installer starts the setup command up to its first blank; Windows adds
// ".exe" to a program without an extension. Each case: the command, the
// packed names, and the warning's text ("" for none).
TEST(PackPayloadNames, WarnsAboutASetupProgramThatIsNotStartedAsMeant) {
    const std::vector<std::string> names = {"My Setup\\setup.exe", "setup.exe", "My.exe"};
    const struct {
        const char* command;
        std::vector<std::string> names;
        const char* warning;
    } cases[] = {
        {"setup.exe /S", names, ""},
        {"SETUP.EXE", names, ""},
        {"setup", names, ""},   // Windows looks for setup.exe
        {"", names, ""},
        {"My Setup\\setup.exe", names,
         "the setup command My Setup\\setup.exe names the packed file My Setup\\setup.exe with a "
         "blank in it, but the installer starts the part up to the first blank: Windows looks for "
         "My.exe in the extraction folder and hands it Setup\\setup.exe as arguments"},
        // Cut at a later blank: the rest are arguments meant for it.
        {"my setup\\setup.exe /S /norestart", names, "names the packed file My Setup\\setup.exe"},
        // Without My.exe in the payload as well.
        {"My Setup\\setup.exe", {"My Setup\\setup.exe"}, "Windows looks for My.exe"},
        {"v1.2 tools\\run.bat", {"v1.2 tools\\run.bat"}, "Windows looks for v1.2 in"},
        {"setup.exe /S", {"a.txt"}, "the setup command starts setup.exe, which is not among"},
        {"bin\\setup", {"bin\\setup.com"}, "the setup command starts bin\\setup, which is not"},
    };
    for (const auto& c : cases) {
        InstallerSettings settings;
        settings.setupCommand = c.command;
        const std::vector<std::string> warnings = CheckPayloadNames(settings, c.names);
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(warnings.empty()) << c.command << ": " << warnings.front();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << c.command;
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << c.command << ": " << warnings[0];
    }
}

// A name below a typical working folder (58 bytes) keeps the path within 259
// bytes: 201 for the name, 189 for its folder part, counted as UTF-8.
TEST(PackPayloadNames, WarnsAboutNamesTooLongForATypicalWorkingFolder) {
    const std::string folder188 = std::string(187, 'd') + "\\";  // 188 bytes with its backslash
    const struct {
        std::string name;
        const char* warning;  // "" for none
    } cases[] = {
        {std::string(201, 'n'), ""},
        {std::string(202, 'n'), "is 202 bytes long; a name may take 201 bytes as UTF-8"},
        // A 1252 byte that takes two bytes of UTF-8.
        {std::string(200, 'n') + "\xE9", "is 202 bytes long"},
        {folder188 + "\xE9" + std::string(11, 'f'), ""},  // 201 in all
        {folder188 + std::string(14, 'f'), "is 202 bytes long"},
        {std::string(188, 'd') + "\\" + "f", ""},                // a folder part of 189 bytes
        {std::string(189, 'd') + "\\" + "f", "its folder part is 190 bytes long; a folder may take 189"},
        {std::string(100, 'a') + "\\" + std::string(87, 'b') + "\\x", ""},
        {std::string(100, 'a') + "\\" + std::string(88, 'b') + "\\x", "folder part is 190"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> warnings = CheckPayloadNames(InstallerSettings(), {c.name});
        if (c.warning[0] == '\0') {
            EXPECT_TRUE(warnings.empty()) << c.name.size() << ": " << warnings.front();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << c.name.size();
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("~EXB0000\\ (58 bytes)"), std::string::npos) << warnings[0];
    }
}

}  // namespace
}  // namespace sfx::pack
