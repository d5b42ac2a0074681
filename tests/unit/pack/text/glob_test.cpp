// Glob patterns that leave files and folders out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/text/glob.h"

namespace sfx::pack {
namespace {

TEST(PackGlob, MatchesWithinAndAcrossParts) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {".git", ".git", true},          {".git", ".github", false},
        {"*.pdb", "app.pdb", true},      {"*.pdb", "app.pdb.txt", false},
        {"*", "", true},                 {"?", "", false},
        {"a?c", "abc", true},            {"a?c", "a/c", false},
        {"docs/*.tmp", "docs/x.tmp", true}, {"docs/*.tmp", "docs/sub/x.tmp", false},
        {"docs/**.tmp", "docs/sub/x.tmp", true}, {"**/cache", "a/b/cache", true},
        {"a*b*c", "aXbYbZc", true},      {"a*b*c", "aXbYbZ", false},
        {"*.DLL", "x.dll", true},        {"Bin", "bIN", true},  // any letter case
        {"caf\xc3\xa9", "caf\xc3\xa9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobMatches(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
    }
}

// Which items a list of patterns excludes: a trailing slash means folders
// only; the index of the first pattern that matched is given back.
TEST(PackGlob, ExcludesFoldersByATrailingSlash) {
    const std::vector<std::string> patterns = {"bin/", "docs/tmp/", "*.PDB"};
    const struct {
        std::vector<std::string> parts;
        bool isFolder;
        bool excluded;
        size_t which;
    } cases[] = {
        {{"bin"}, true, true, 0},
        {{"src", "BIN"}, true, true, 0},
        {{"bin"}, false, false, 0},  // a file named bin
        {{"docs", "tmp"}, true, true, 1},
        {{"docs", "tmp"}, false, false, 0},
        {{"other", "tmp"}, true, false, 0},
        {{"app.pdb"}, false, true, 2},
        {{"app.pdb"}, true, true, 2},
    };
    for (const auto& c : cases) {
        size_t which = 99;
        EXPECT_EQ(IsExcluded(patterns, c.parts, c.isFolder, &which), c.excluded) << c.parts.back();
        if (c.excluded) EXPECT_EQ(which, c.which) << c.parts.back();
    }
}

}  // namespace
}  // namespace sfx::pack
