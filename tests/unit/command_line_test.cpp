// The setup program's command line. Portable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/command_line.h"

namespace sfx {
namespace {

std::string Build(const char* workDir, const char* command, std::vector<std::string> args,
                  size_t size = kSetupCommandLineSize) {
    std::vector<const char*> argv = {"C:\\DL\\INSTALL.EXE"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::vector<char> out(size == 0 ? 1 : size, 'x');
    const bool ok = BuildSetupCommandLine(workDir, command, static_cast<int>(argv.size()),
                                          argv.data(), out.data(), size) == kSetupLineBuilt;
    return ok ? std::string(out.data()) : std::string("<refused>");
}

TEST(SetupCommandLine, Table) {
    const char* w = "C:\\TEMP\\~EXB0001\\";
    struct Case {
        const char* command;
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        // The classic example: own arguments first, then the configured ones, then -sms.
        {"setup.exe /z", {"-s", "/q"}, "\"C:\\TEMP\\~EXB0001\\setup.exe\" -s /q /z -sms"},
        {"app.exe", {}, "\"C:\\TEMP\\~EXB0001\\app.exe\""},
        // The password option stays behind; -P is not the password option.
        {"app.exe", {"-pgeheim", "-P", "-Px", "-p"}, "\"C:\\TEMP\\~EXB0001\\app.exe\" -P -Px"},
        // -s and -f2 pass on.
        {"app.exe", {"-f2log.txt", "-s"}, "\"C:\\TEMP\\~EXB0001\\app.exe\" -f2log.txt -s"},
        // Several blanks: split at the first, the rest unchanged.
        {"app.exe  /a   /b", {"x"}, "\"C:\\TEMP\\~EXB0001\\app.exe\" x  /a   /b"},
        // SETUP anywhere, in any case.
        {"SeTuP.ExE", {}, "\"C:\\TEMP\\~EXB0001\\SeTuP.ExE\" -sms"},
        {"inst.exe /setup", {}, "\"C:\\TEMP\\~EXB0001\\inst.exe\" /setup -sms"},
        {"sub\\mysetup", {}, "\"C:\\TEMP\\~EXB0001\\sub\\mysetup\" -sms"},
        {"set.exe /up", {}, "\"C:\\TEMP\\~EXB0001\\set.exe\" /up"},
        // An argument that holds a blank is quoted again, so that it stays whole.
        {"app.exe", {"two words"}, "\"C:\\TEMP\\~EXB0001\\app.exe\" \"two words\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(w, c.command, c.args), c.expected) << c.command;
    }
}

TEST(SetupCommandLine, RefusedRatherThanCut) {
    const char* w = "C:\\T\\";
    // "\"C:\\T\\a.exe\"" is 12 characters: it fits 13 bytes, not 12.
    EXPECT_EQ(Build(w, "a.exe", {}, 13), "\"C:\\T\\a.exe\"");
    EXPECT_EQ(Build(w, "a.exe", {}, 12), "<refused>");
    // Every piece counts, -sms included.
    EXPECT_EQ(Build(w, "setup", {}, 12 + 5 + 1), "\"C:\\T\\setup\" -sms");
    EXPECT_EQ(Build(w, "setup", {}, 12 + 5), "<refused>");
    const std::string longArg(300, 'a');
    EXPECT_EQ(Build(w, "a.exe", {longArg}), "<refused>");
}

}  // namespace
}  // namespace sfx
