// The names Windows can create.
#include <gtest/gtest.h>

#include <string>

#include "pack/text/codepage.h"
#include "pack/text/windows_name.h"

namespace sfx::pack {
namespace {

// The names are code page 1252 bytes, and the rules hold for each part between backslashes. A
// device name counts up to the first dot and in any case, so "con.txt.bak" is refused, while
// "com10" and "console" are ordinary names. Byte B9 is a superscript one, which counts as a port
// digit; B4 is an accent and does not.
TEST(PackWindowsNames, RefusesWhatWindowsCannotCreate) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"setup.exe", true},         {"BIN\\a.dll", true},       {"con.txt.bak", false},
        {"CON", false},              {"sub\\nul.txt", false},    {"com1", false},
        {"LPT9.log", false},         {"com10", true},            {"console", true},
        {"a?.txt", false},           {"a*b", false},             {"a<b", false},
        {"a|b", false},              {"quote\"d", false},        {"trailing.", false},
        {"trailing ", false},        {"dir.\\x", false},         {"a\\\\b", false},
        {".hidden", true},           {"caf\xE9.txt", true},      {"COM0.txt", false},
        {"lpt\xB9", false},          {"com\xB4", true},
    };
    // The error is compared for refused names alone.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckWindowsName(c.name, &error), c.ok) << c.name;
        if (!c.ok) {
            // The sentence names the whole name, shown as UTF-8.
            EXPECT_NE(error.find("the name " + Cp1252ToUtf8(c.name) + " cannot be created"),
                      std::string::npos)
                << error;
        }
    }
}

}  // namespace
}  // namespace sfx::pack
