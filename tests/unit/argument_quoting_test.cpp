// Passed-on arguments that hold blanks, tabs or quotes reach the setup
// program whole. Portable; the end-to-end table checks the same through the
// C runtime's real splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/command_line.h"

namespace sfx {
namespace {

constexpr char kWorkDir[] = "C:\\TEMP\\~EXB0001\\";

std::string Build(const std::vector<std::string>& args, const char* command = "APP.EXE") {
    std::vector<const char*> argv = {"C:\\DL\\INSTALL.EXE"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    char out[kSetupCommandLineSize];
    const unsigned long built = BuildSetupCommandLine(
        kWorkDir, command, static_cast<int>(argv.size()), argv.data(), out, sizeof(out),
        "C:\\WINDOWS\\system32\\msiexec.exe");
    if (built == kSetupLineBatchOperator) return "<batch operator>";
    if (built != kSetupLineBuilt) return "<refused>";
    return out;
}

// The C runtime's reading of a command line's arguments after the program
// name (the rules of msvcrt's splitter: 2n backslashes and a quote give n
// backslashes and toggle quoting, 2n+1 give n and a literal quote).
std::vector<std::string> SplitLikeTheRuntime(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0;
    // Skip the quoted program name.
    if (line[0] == '"') i = line.find('"', 1) + 1;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
                    arg += line[i++];
                }
            }
        }
        args.push_back(arg);
    }
    return args;
}

TEST(ArgumentQuoting, Table) {
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        // Without blanks, tabs or quotes: exactly as before, backslashes too.
        {{"/S", "C:\\A\\B\\", "x\\\\y"}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" /S C:\\A\\B\\ x\\\\y"},
        {{"/DIR=C:\\Program Files\\App"},
         "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"/DIR=C:\\Program Files\\App\""},
        {{"a\tb"}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"a\tb\""},
        {{"say \"hi\""}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"say \\\"hi\\\"\""},
        // Backslashes before the closing quote are doubled, others kept.
        {{"C:\\My Dir\\"}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"C:\\My Dir\\\\\""},
        {{"a\\\"b"}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"a\\\\\\\"b\""},
        {{"\""}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"\\\"\""},
        // The password stays out however it is written.
        {{"-psecret word", "x y"}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"x y\""},
        // An empty argument stays one, in its place.
        {{"a", "", "b"}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" a \"\" b"},
        {{""}, "\"C:\\TEMP\\~EXB0001\\APP.EXE\" \"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(c.args), c.expected) << c.args[0];
    }
}

TEST(ArgumentQuoting, RuntimeReadsEachArgumentBack) {
    const std::vector<std::string> args = {
        "/DIR=C:\\Program Files\\App", "plain", "C:\\trail\\", "C:\\trail space\\",
        "q\"uote",  "\\\\server\\share x", "a\\\\\"b", "\t", " ", "x\\", ""};
    const std::vector<std::string> back = SplitLikeTheRuntime(Build(args));
    EXPECT_EQ(back, args);
}

// A batch file's arguments are read by cmd.exe, which runs what follows &, |
// or a redirection, expands %VAR% and !VAR! and drops ^ even inside quotes.
// Such an argument is refused; cmd's separators are quoted so that the
// batch file gets the argument whole.
TEST(ArgumentQuoting, BatchFileTable) {
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    const char* w = "\"C:\\TEMP\\~EXB0001\\INSTALL.CMD\"";
    const Case cases[] = {
        {{"/S", "C:\\A\\"}, "/S C:\\A\\"},
        {{"x&set>pwn.txt"}, "<batch operator>"},
        {{"a|b"}, "<batch operator>"},
        {{"<in"}, "<batch operator>"},
        {{"out>"}, "<batch operator>"},
        {{"^"}, "<batch operator>"},
        {{"%PATH%"}, "<batch operator>"},
        {{"!X!"}, "<batch operator>"},
        {{"say \"hi\""}, "<batch operator>"},
        {{"line\nbreak"}, "<batch operator>"},
        {{"ok", "then&bad"}, "<batch operator>"},
        {{"two words", "a,b", "k=v", "x;y", "(p)"},
         "\"two words\" \"a,b\" \"k=v\" \"x;y\" \"(p)\""},
        {{""}, "\"\""},
        // The password is never passed on, so it is not judged either.
        {{"-pa&b", "/q"}, "/q"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"INSTALL.CMD", "install.bat /x"}) {
            std::string expected = c.expected;
            if (expected[0] != '<') {
                const bool bat = command[8] == 'b';
                expected = std::string(bat ? "\"C:\\TEMP\\~EXB0001\\install.bat\"" : w) + " " +
                           expected + (bat ? " /x" : "");
            }
            EXPECT_EQ(Build(c.args, command), expected) << c.args[0] << " for " << command;
        }
    }
    // The same arguments pass to a program as they are.
    EXPECT_EQ(Build({"x&set>pwn.txt"}), "\"C:\\TEMP\\~EXB0001\\APP.EXE\" x&set>pwn.txt");
}

// A package (.msi) starts through msiexec from the system folder, whatever
// program the user's classes name for the extension.
TEST(ArgumentQuoting, PackageStartsThroughMsiexec) {
    EXPECT_EQ(Build({"/qn", "A B"}, "PKG.MSI /norestart"),
              "\"C:\\WINDOWS\\system32\\msiexec.exe\" /i \"C:\\TEMP\\~EXB0001\\PKG.MSI\" /qn "
              "\"A B\" /norestart");
    EXPECT_EQ(Build({}, "sub\\Setup.Msi"),
              "\"C:\\WINDOWS\\system32\\msiexec.exe\" /i \"C:\\TEMP\\~EXB0001\\sub\\Setup.Msi\" "
              "-sms");
    EXPECT_EQ(SetupProgramKindOf("PKG.MSI /x"), SetupProgramKind::Package);
    EXPECT_EQ(SetupProgramKindOf("msi.exe"), SetupProgramKind::Program);
    EXPECT_EQ(SetupProgramKindOf("a.cmd.exe"), SetupProgramKind::Program);
    EXPECT_EQ(SetupProgramKindOf("RUN.BAT"), SetupProgramKind::Batch);
}

TEST(ArgumentQuoting, QuotingThatNoLongerFitsIsRefused) {
    // The quoted program path takes 26 bytes and the separating blank one:
    // 232 plain bytes just fit the 260-byte line, 232 blanks with their two
    // quotes do not.
    EXPECT_NE(Build({std::string(232, 'x')}), "<refused>");
    EXPECT_EQ(Build({std::string(232, ' ')}), "<refused>");
    EXPECT_NE(Build({std::string(230, ' ')}), "<refused>");
}

}  // namespace
}  // namespace sfx

namespace sfx {
namespace {

TEST(SplitSetupCommandLine, Table) {
    struct Case {
        const char* line;
        bool ok;
        const char* program;
        const char* parameters;
    };
    const Case cases[] = {
        {"\"C:\\W\\app.exe\" /S \"a b\"", true, "C:\\W\\app.exe", "/S \"a b\""},
        {"\"C:\\W\\app.exe\"", true, "C:\\W\\app.exe", ""},
        {"\"C:\\W\\pkg.msi\"  -sms", true, "C:\\W\\pkg.msi", "-sms"},
        {"C:\\W\\app.exe /S", false, "", ""},
        {"\"C:\\W\\app.exe /S", false, "", ""},
    };
    for (const Case& c : cases) {
        char program[260];
        const char* parameters = nullptr;
        EXPECT_EQ(SplitSetupCommandLine(c.line, program, sizeof(program), &parameters), c.ok)
            << c.line;
        if (!c.ok) continue;
        EXPECT_STREQ(program, c.program);
        EXPECT_STREQ(parameters, c.parameters);
    }
    // A path longer than the buffer is refused, not cut.
    char small[8];
    const char* parameters = nullptr;
    EXPECT_FALSE(SplitSetupCommandLine("\"C:\\W\\app.exe\" x", small, sizeof(small), &parameters));
}

TEST(StartThroughShell, OnlyElevationAndDocuments) {
    EXPECT_TRUE(StartThroughShell(740));
    EXPECT_TRUE(StartThroughShell(193));
    for (unsigned long other : {0ul, 2ul, 3ul, 5ul, 1223ul}) EXPECT_FALSE(StartThroughShell(other));
}

}  // namespace
}  // namespace sfx
