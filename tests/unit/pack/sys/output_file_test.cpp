/*
 * Checks that an output appears under its own name once Commit runs and not before, its bytes
 * being held until then in a temporary file in the same folder. Create makes that temporary file,
 * Write, WriteAt and ReadAt work on it, and an OutputFile destroyed without Commit leaves nothing
 * behind. The tests list the names in a scratch folder, so a leftover file fails them just as
 * wrong bytes do.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/sys/output_file.h"
#include "support/test_support.h"

namespace sfx::pack {
namespace {

using test::Exists;
using test::ReadBytes;
using test::ScratchDir;

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::u8path(dir))) {
        names.push_back(e.path().filename().u8string());
    }
    // Directory iteration has no set order, so the names are sorted to be comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PackOutputFile, CommitPutsTheBytesInPlaceOfTheTemporaryFile) {
    ScratchDir tmp;
    const std::string path = tmp / "out.exe";
    std::string error;
    OutputFile out;
    ASSERT_TRUE(out.Create(path, &error)) << error;
    // Written under another name, in the same folder (so that the rename
    // stays on one file system).
    EXPECT_FALSE(Exists(path));
    // The target does not exist yet, so this one entry is the temporary file.
    EXPECT_EQ(NamesIn(tmp.path()).size(), 1u);
    ASSERT_TRUE(out.Write("abcdef", 6, &error)) << error;
    ASSERT_TRUE(out.WriteAt(1, "XY", 2, &error)) << error;
    // WriteAt moves the position: two bytes written at offset 1 leave it at 3, not at the end, 6.
    EXPECT_EQ(out.Tell(), 3);
    // One byte more than is read, zeroed, so that the three bytes end as a C string.
    char back[4] = {};
    ASSERT_TRUE(out.ReadAt(2, back, 3, &error)) << error;
    EXPECT_STREQ(back, "Yde");
    ASSERT_TRUE(out.Commit(&error)) << error;
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'a', 'X', 'Y', 'd', 'e', 'f'}));
    EXPECT_EQ(NamesIn(tmp.path()), std::vector<std::string>{"out.exe"});
}

TEST(PackOutputFile, NothingIsLeftWithoutCommit) {
    ScratchDir tmp;
    const std::string path = tmp / "out.exe";
    {
        // The inner scope destroys the OutputFile before the folder is listed.
        std::string error;
        OutputFile out;
        ASSERT_TRUE(out.Create(path, &error)) << error;
        ASSERT_TRUE(out.Write("abc", 3, &error)) << error;
    }
    EXPECT_TRUE(NamesIn(tmp.path()).empty());
}

// Two outputs of one name at once: each writes its own temporary file, and
// the last commit wins whole.
TEST(PackOutputFile, TwoWritersOfOneOutputDoNotMix) {
    ScratchDir tmp;
    const std::string path = tmp / "out.exe";
    std::string error;
    OutputFile first, second;
    ASSERT_TRUE(first.Create(path, &error)) << error;
    ASSERT_TRUE(second.Create(path, &error)) << error;
    EXPECT_EQ(NamesIn(tmp.path()).size(), 2u);
    ASSERT_TRUE(first.Write("1111", 4, &error)) << error;
    ASSERT_TRUE(second.Write("22", 2, &error)) << error;
    ASSERT_TRUE(first.Commit(&error)) << error;
    ASSERT_TRUE(second.Commit(&error)) << error;
    // Exactly two bytes: writing over the first output in place would have left "2211".
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'2', '2'}));
    EXPECT_EQ(NamesIn(tmp.path()), std::vector<std::string>{"out.exe"});
}

// Refused before anything is written, naming the user's path and the reason.
TEST(PackOutputFile, RefusesWhatIsNoPlaceForAnInstaller) {
    ScratchDir tmp;
    test::WriteText(tmp / "folder/inside.txt", "x");
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {tmp / "no/such/out.exe", "cannot write " + (tmp / "no/such/out.exe") + ": its folder "},
        {tmp / "folder", "cannot write " + (tmp / "folder") + ": it exists and is a folder"},
        {tmp / "folder/inside.txt/x.exe", "is not a folder"},
#ifndef _WIN32
        {"/dev/null", "cannot write /dev/null: it exists and is not a regular file"},
#endif
    };
    for (const Case& c : cases) {
        std::string error;
        OutputFile out;
        EXPECT_FALSE(out.Create(c.path, &error)) << c.path;
        // A part of the message is enough, as the rows give its start or just the reason.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The temporary file's name must not show up in what the user reads.
        EXPECT_EQ(error.find(".sfxpack"), std::string::npos) << error;
    }
    EXPECT_EQ(NamesIn(tmp.path()), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace sfx::pack
