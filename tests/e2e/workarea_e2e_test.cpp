// The working directory as seen from outside: whatever already carries a
// candidate name under TEMP is passed over and left exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

TEST(WorkAreaE2E, TakenNamesArePassedOverAndLeftAlone) {
    struct Planted {
        const char* name;
        bool folder;  // a folder holding keep.txt, else a file
    };
    struct Case {
        const char* what;
        std::vector<Planted> planted;
        const char* expected;
    };
    const Case cases[] = {
        {"folder with a file", {{"~EXB0000", true}}, "~EXB0001\\"},
        {"file", {{"~EXB0000", false}}, "~EXB0001\\"},
        {"file and folder", {{"~EXB0000", false}, {"~EXB0001", true}}, "~EXB0002\\"},
    };
    ScratchDir dir;
    WriteInstaller(dir / "inst.exe", pack::InstallerSettings(), SmallPayload());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir temp("temp");
        for (const Planted& p : c.planted) {
            if (p.folder) {
                MakeDirs(temp / p.name);
                WriteBytes(temp / (std::string(p.name) + "\\keep.txt"), "planted\r\n");
            } else {
                WriteBytes(temp / p.name, "planted file\r\n");
            }
        }
        const std::vector<std::string> plantedTree = ListTree(temp.dirPath());

        const RunResult r = RunStub(dir / "inst.exe", {{"-s"}, temp.dirPath()});
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0u);

        // Everything planted is still there, unchanged, with nothing added
        // to it; the run's own directory is the next free number, and
        // whatever else is new lies inside it.
        for (const Planted& p : c.planted) {
            if (p.folder) {
                EXPECT_EQ(ListTree(temp / p.name), std::vector<std::string>{"keep.txt"});
                EXPECT_EQ(ReadText(temp / (std::string(p.name) + "\\keep.txt")),
                          "planted\r\n");
            } else {
                EXPECT_EQ(ReadText(temp / p.name), "planted file\r\n");
            }
        }
        EXPECT_TRUE(DirExists(temp / c.expected));
        for (const std::string& entry : ListTree(temp.dirPath())) {
            bool wasPlanted = false;
            for (const std::string& old : plantedTree) wasPlanted = wasPlanted || old == entry;
            if (!wasPlanted) {
                EXPECT_EQ(entry.rfind(c.expected, 0), 0u) << entry << " outside the run's directory";
            }
        }
        EXPECT_EQ(ReadText(dir / "SETUP.LOG"), "");
    }
}

}  // namespace
}  // namespace sfx::test
