// Paths that a Windows user has: an installer in a folder whose name the
// ANSI code page cannot spell.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

// Japanese and Greek: outside the code page of Wine's default locale, and
// outside any single ANSI code page together.
const std::string kForeignName = "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9 folder";

TEST(Paths, InstallerInAFolderOutsideTheAnsiCodePageRunsAndLogsBesideItself) {
    ScratchDir dir{"paths"};
    ScratchDir temp{"temp"};
    const std::string folder = dir / kForeignName;
    ASSERT_TRUE(MakeDirs(folder));
    const std::string exe = folder + "\\inst.exe";
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE";
    WriteInstaller(exe, s, {FileRecord("REC.EXE", ReadText(FixturePath("recorder"))),
                            FileRecord("DATA\\ONE.TXT", "one")});
    const std::string out = dir / "recorder.txt";
    const RunResult r =
        RunStub(exe, RecordedRunOptions(dir.dirPath(), temp.dirPath(), out, {"-s", "/q"}));
    EXPECT_EQ(r.exitCode, 0u);
    const auto rec = ReadRecorderOutput(out);
    EXPECT_EQ(RecorderValue(rec, "argv1"), "-s");
    EXPECT_EQ(RecorderValue(rec, "argv2"), "/q");
    // The silent log beside the installer, empty after a sound run.
    EXPECT_TRUE(FileExists(folder + "\\SETUP.LOG"));
    EXPECT_EQ(ReadText(folder + "\\SETUP.LOG"), "");
    EXPECT_TRUE(WorkDirsIn(temp.dirPath()).empty());
}

// The caller's current folder is the setup program's, also when its name is
// outside the ANSI code page (the stub changes folders while it expands, and
// must find this one again).
TEST(Paths, CallersFolderOutsideTheAnsiCodePageIsTheSetupProgramsFolder) {
    ScratchDir dir{"paths"};
    ScratchDir temp{"temp"};
    const std::string folder = dir / kForeignName;
    ASSERT_TRUE(MakeDirs(folder));
    const std::string exe = dir / "inst.exe";
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE";
    WriteInstaller(exe, s, {FileRecord("REC.EXE", ReadText(FixturePath("recorder")))});
    const std::string out = dir / "recorder.txt";
    RunOptions options = RecordedRunOptions(dir.dirPath(), temp.dirPath(), out, {"-s"});
    options.cwd = folder;
    const RunResult r = RunStub(exe, options);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(RecorderValue(ReadRecorderOutput(out), "cwd_utf8"), folder);
}

}  // namespace
}  // namespace sfx::test
