// What the packer takes from a folder: exclusions, links and special files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "pack/write/source_tree.h"
#include "support/test_support.h"

namespace sfx::pack {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::WriteText;

std::vector<std::string> Names(const std::vector<SourceFile>& files) {
    std::vector<std::string> names;
    for (const SourceFile& f : files) names.push_back(f.relativeName);
    return names;
}

// A pattern without a slash matches a name at any depth; an excluded folder
// takes everything below it along.
TEST(PackSourceFiles, ExcludesByNameOrByPath) {
    ScratchDir dir;
    for (const char* f : {"setup.exe", "app.pdb", ".git/HEAD", ".git/objects/ab", "lib/.git/x",
                          "docs/a.tmp", "docs/sub/b.tmp", "docs/keep.txt"}) {
        WriteText(dir / f, f);
    }
    SourceSelection selection;
    selection.excludes = {".git", "*.pdb", "docs/*.tmp"};
    std::vector<SourceFile> files;
    std::string error;
    ASSERT_TRUE(ListSourceFiles(dir.path(), &selection, &files, &error)) << error;
    EXPECT_EQ(Names(files),
              (std::vector<std::string>{"docs\\keep.txt", "docs\\sub\\b.tmp", "setup.exe"}));
}

#ifndef _WIN32

// Links to regular files inside the folder are packed under the link's
// name; every other link and special file is skipped with a sentence.
TEST(PackSourceFiles, FollowsOnlyLinksToFilesInsideTheFolder) {
    ScratchDir tmp;
    const std::string dir = tmp / "pay";
    WriteText(dir + "/real.txt", "real");
    WriteText(dir + "/sub/inner.txt", "inner");
    WriteText(tmp / "outside.txt", "secret");
    fs::create_symlink("real.txt", dir + "/to-file");
    fs::create_symlink("../real.txt", dir + "/sub/up-to-file");
    fs::create_symlink("sub", dir + "/to-folder");
    fs::create_symlink("../outside.txt", dir + "/to-outside");
    fs::create_symlink("missing", dir + "/dangling");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    SourceSelection selection;
    std::vector<SourceFile> files;
    std::string error;
    ASSERT_TRUE(ListSourceFiles(dir, &selection, &files, &error)) << error;
    EXPECT_EQ(Names(files), (std::vector<std::string>{"real.txt", "sub\\inner.txt",
                                                      "sub\\up-to-file", "to-file"}));
    std::sort(selection.skipped.begin(), selection.skipped.end());
    ASSERT_EQ(selection.skipped.size(), 4u);
    EXPECT_EQ(selection.skipped[0], dir + "/dangling is a symbolic link that leads nowhere: not packed");
    EXPECT_EQ(selection.skipped[1], dir + "/fifo is a special file (FIFO, socket or device): not packed");
    EXPECT_EQ(selection.skipped[2], dir + "/to-folder is a symbolic link to a folder: not packed");
    EXPECT_EQ(selection.skipped[3],
              dir + "/to-outside is a symbolic link that leads out of the folder: not packed");
}

// The folder itself may be reached through a link.
TEST(PackSourceFiles, TheFolderMayBeALink) {
    ScratchDir tmp;
    WriteText(tmp / "real/a.txt", "a");
    fs::create_symlink("a.txt", tmp / "real/b.txt");
    fs::create_symlink("real", tmp / "link");
    SourceSelection selection;
    std::vector<SourceFile> files;
    std::string error;
    ASSERT_TRUE(ListSourceFiles(tmp / "link", &selection, &files, &error)) << error;
    EXPECT_EQ(Names(files), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(selection.skipped.empty());
}

#endif

}  // namespace
}  // namespace sfx::pack
