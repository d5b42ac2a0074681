// The depfile of a pack, as Make and Ninja read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/cli/depfile.h"

namespace sfx::pack {
namespace {

TEST(PackDepfile, PathsAreEscapedForMake) {
    const struct {
        const char* path;
        const char* word;
    } cases[] = {
        {"stage/setup.exe", "stage/setup.exe"},
        {"my stage/read me.txt", "my\\ stage/read\\ me.txt"},
        {"a#b", "a\\#b"},
        {"cost$1", "cost$$1"},
        {"dir\\ x", "dir\\\\\\ x"},  // the backslash before a blank is doubled
        {"C:\\stage\\setup.exe", "C:\\stage\\setup.exe"},
        {"tab\there", "tab\\\there"},
    };
    for (const auto& c : cases) EXPECT_EQ(DepfileWord(c.path), c.word) << c.path;
}

// One rule naming every input, then an empty rule for each, so that Make
// does not stop at an input removed since.
TEST(PackDepfile, NamesTheOutputAndEveryInput) {
    EXPECT_EQ(DepfileText("dist/app.exe", {"stub.exe", "my stage", "my stage/a.txt"}),
              "dist/app.exe: \\\n  stub.exe \\\n  my\\ stage \\\n  my\\ stage/a.txt\n"
              "\nstub.exe:\n\nmy\\ stage:\n\nmy\\ stage/a.txt:\n");
}

}  // namespace
}  // namespace sfx::pack
