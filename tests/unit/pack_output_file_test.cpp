/*
 * Tests that an output file appears under its final name only once it is committed. Bytes go to a
 * temporary file beside the target; Commit renames it, and destruction without Commit removes it.
 * A failed Create or Commit has to name the path and the system's reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/output_file.h"
#include "support/test_support.h"

namespace sfx::pack {
namespace {

using test::Exists;
using test::ReadBytes;
using test::ScratchDir;

TEST(PackOutputFile, CommitPutsTheBytesInPlaceOfTheTemporaryFile) {
    ScratchDir tmp;
    const std::string path = tmp / "out.exe";
    std::string error;
    OutputFile out;
    ASSERT_TRUE(out.Create(path, &error)) << error;
    EXPECT_TRUE(Exists(path + ".sfxpack-partial"));
    ASSERT_TRUE(out.Write("abcdef", 6, &error)) << error;
    ASSERT_TRUE(out.WriteAt(1, "XY", 2, &error)) << error;
    // The position follows the latest write: 1 + 2 = 3, not the file's length of 6.
    EXPECT_EQ(out.Tell(), 3);
    ASSERT_TRUE(out.Commit(&error)) << error;
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'a', 'X', 'Y', 'd', 'e', 'f'}));
    EXPECT_FALSE(Exists(path + ".sfxpack-partial"));
}

TEST(PackOutputFile, NothingIsLeftWithoutCommit) {
    ScratchDir tmp;
    const std::string path = tmp / "out.exe";
    {
        // The inner scope destroys the output file before the checks below.
        std::string error;
        OutputFile out;
        ASSERT_TRUE(out.Create(path, &error)) << error;
        ASSERT_TRUE(out.Write("abc", 3, &error)) << error;
    }
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".sfxpack-partial"));
}

// A failure names the file and the system's reason in one sentence.
TEST(PackOutputFile, FailuresNameThePathAndTheReason) {
    ScratchDir tmp;
    std::string error;
    OutputFile missingFolder;
    const std::string inMissing = tmp / "no/such/out.exe";
    EXPECT_FALSE(missingFolder.Create(inMissing, &error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("cannot create " + inMissing + ".sfxpack-partial: ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("cannot create " + inMissing + ".sfxpack-partial: ").size());

    // The final name is taken by a folder: the rename fails and the
    // temporary file goes.
    const std::string taken = tmp / "taken";
    test::WriteText(taken + "/inside.txt", "x");
    OutputFile out;
    // Creation succeeds because just the temporary name is opened; the folder gets in the way at
    // the rename.
    ASSERT_TRUE(out.Create(taken, &error)) << error;
    ASSERT_TRUE(out.Write("abc", 3, &error)) << error;
    EXPECT_FALSE(out.Commit(&error));
    EXPECT_NE(error.find("cannot rename " + taken + ".sfxpack-partial to " + taken + ": "),
              std::string::npos)
        << error;
    EXPECT_FALSE(Exists(taken + ".sfxpack-partial"));
}

}  // namespace
}  // namespace sfx::pack
