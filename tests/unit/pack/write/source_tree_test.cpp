/*
 * Checks the listing of a source folder on real scratch trees: which names come back and in what
 * order, and how a path that cannot be listed is reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pack/write/source_tree.h"
#include "support/test_support.h"

namespace sfx::pack {
namespace {

using test::ScratchDir;
using test::WriteText;


// Upper case sorts before lower case, so A\z.txt precedes a.txt. The empty folder yields no entry.
TEST(PackSourceFiles, ListsRegularFilesSortedWithBackslashes) {
    ScratchDir dir;
    WriteText(dir / "b.txt", "b");
    WriteText(dir / "A/z.txt", "z");
    WriteText(dir / "A/B/c.txt", "cc");
    WriteText(dir / "a.txt", "a");
    std::filesystem::create_directories(std::filesystem::u8path(dir / "empty"));
    std::vector<SourceFile> files;
    std::string error;
    ASSERT_TRUE(ListSourceFiles(dir.path(), &files, &error)) << error;
    std::vector<std::string> names;
    for (const SourceFile& f : files) names.push_back(f.relativeName);
    EXPECT_EQ(names, (std::vector<std::string>{"A\\B\\c.txt", "A\\z.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(files[0].size, 2u);
}

// Finding the text at position 0 is a prefix test; for the missing folder, the reason behind the
// colon may vary.
TEST(PackSourceFiles, RefusesAMissingFolder) {
    ScratchDir dir;
    std::vector<SourceFile> files;
    std::string error;
    EXPECT_FALSE(ListSourceFiles(dir / "missing", &files, &error));
    EXPECT_EQ(error.rfind("cannot read " + (dir / "missing") + ": ", 0), 0u) << error;
    WriteText(dir / "file", "x");
    EXPECT_FALSE(ListSourceFiles(dir / "file", &files, &error));
    EXPECT_EQ(error.rfind(dir / "file" + " is not a folder", 0), 0u) << error;
}

}  // namespace
}  // namespace sfx::pack
