// Glob patterns that leave files and folders out.
#include <gtest/gtest.h>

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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobMatches(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
    }
}

}  // namespace
}  // namespace sfx::pack
