// Paths that a Windows user has: an installer, TEMP, the caller's folder and
// the log in folders whose names the ANSI code page cannot spell, arguments
// outside it, and names packed in a code page other than the system's.
// NameCodePage.* and Paths.* run once more under a Russian locale (code page
// 1251; tests/languages.cmake).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack/installer/identity.h"
#include "pack/write/packer.h"
#include "support/test_support.h"
#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

// Japanese and Greek: outside the code page of Wine's default locale, and
// outside any single ANSI code page together.
const std::string kForeignName = "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9 folder";
// "日本 フォルダ": its katakana end in bytes that are lead bytes of code page
// 932, so a walk by the ANSI code page's characters would misread it there.
const std::string kJapaneseFolder =
    "\xE6\x97\xA5\xE6\x9C\xAC \xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80";

// An installer of the recorder and one file, written to exe.
void WriteRecorderInstaller(const std::string& exe) {
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE";
    WriteInstaller(exe, s, {FileRecord("REC.EXE", ReadText(FixturePath("recorder"))),
                            FileRecord("DATA\\ONE.TXT", "one")});
}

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

// TEMP in such a folder: the working folder is made there, the files are
// extracted into it, the setup program starts from it, and it goes again.
TEST(Paths, TempInAFolderOutsideTheAnsiCodePageHoldsTheWorkingFolder) {
    ScratchDir dir{"paths"};
    const std::string temp = dir / kJapaneseFolder + "\\";
    ASSERT_TRUE(MakeDirs(temp));
    const std::string exe = dir / "inst.exe";
    WriteRecorderInstaller(exe);
    const std::string out = dir / "recorder.txt";
    const RunResult r = RunStub(exe, RecordedRunOptions(dir.dirPath(), temp, out, {"-s"}));
    EXPECT_EQ(r.exitCode, 0u);
    const auto rec = ReadRecorderOutput(out);
    // The stub names its working folder in capitals (ASCII letters only).
    auto upper = [](std::string text) {
        for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        return text;
    };
    const std::string exeUtf8 = RecorderValue(rec, "exe_utf8");
    EXPECT_EQ(upper(exeUtf8).rfind(upper(temp + "~EXB"), 0), 0u) << exeUtf8;
    bool dataSeen = false;
    for (const auto& line : rec) dataSeen |= line.first == "file_utf8" && line.second == "DATA\\ONE.TXT 3";
    EXPECT_TRUE(dataSeen);
    EXPECT_TRUE(WorkDirsIn(temp).empty());
}

// A -f2 log in such a folder is written there; a run that fails says why.
TEST(Paths, LogInAFolderOutsideTheAnsiCodePageIsWritten) {
    ScratchDir dir{"paths"};
    ScratchDir temp{"temp"};
    const std::string folder = dir / kJapaneseFolder;
    ASSERT_TRUE(MakeDirs(folder));
    const std::string exe = dir / "inst.exe";
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE";
    s.password = "geheim";
    WriteInstaller(exe, s, {FileRecord("REC.EXE", ReadText(FixturePath("recorder")))});
    const std::string log = folder + "\\" + kJapaneseFolder + ".log";
    const std::string out = dir / "recorder.txt";
    const RunResult r = RunStub(
        exe, RecordedRunOptions(dir.dirPath(), temp.dirPath(), out, {"-s", "-pfout", "\"-f2" + log + "\""}));
    EXPECT_EQ(r.exitCode, 11u);  // the wrong password
    ASSERT_TRUE(FileExists(log));
    EXPECT_NE(ReadText(log), "");
    EXPECT_FALSE(FileExists(dir / "SETUP.LOG"));
    EXPECT_TRUE(WorkDirsIn(temp.dirPath()).empty());
}

// Arguments reach the setup program as the caller gave them: characters
// outside the ANSI code page whole, an empty argument as an empty one.
TEST(Paths, ArgumentsOutsideTheAnsiCodePageReachTheSetupProgramWhole) {
    ScratchDir dir{"paths"};
    ScratchDir temp{"temp"};
    const std::string exe = dir / "inst.exe";
    WriteRecorderInstaller(exe);
    const std::string out = dir / "recorder.txt";
    const std::string omegaZhong = "\xCE\xA9\xE4\xB8\xAD";  // Ω中
    const std::string folderArg = "\"" + dir / kJapaneseFolder + "\"";
    const RunResult r = RunStub(
        exe, RecordedRunOptions(dir.dirPath(), temp.dirPath(), out,
                                {"-s", omegaZhong, "a", "\"\"", "b", folderArg}));
    EXPECT_EQ(r.exitCode, 0u);
    const auto rec = ReadRecorderOutput(out);
    const std::vector<std::string> expected = {"-s", omegaZhong, "a", "", "b",
                                               dir / kJapaneseFolder};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(RecorderValue(rec, "argv" + std::to_string(i + 1) + "_utf8"), expected[i]) << i;
    }
    EXPECT_EQ(RecorderValue(rec, "argv" + std::to_string(expected.size() + 1) + "_utf8"), "");
    EXPECT_EQ(RecorderValue(rec, "argc"), std::to_string(expected.size() + 1));
}

// Names and the setup command packed in code page 1252 (the packer's
// --codepage 1252) are read in it whatever the system's ANSI code page is;
// under ru_RU (1251) the same bytes would spell other names. A CODEPAGE
// resource naming 1251 makes the stub read the same bytes as Cyrillic.
TEST(NameCodePage, NamesAreReadInTheCodePageTheyWerePackedIn) {
    RecordProperty("AnsiCodePage", static_cast<int>(GetACP()));
    ScratchDir dir{"codepage"};
    ScratchDir temp{"temp"};
    MakeDirs(dir / "src\\Stra\xC3\x9F" "e");
    WriteBytes(dir / "src\\R\xC3\xA9" "corder.exe", ReadText(FixturePath("recorder")));
    WriteBytes(dir / "src\\Caf\xC3\xA9.txt", std::string("caf\xC3\xA9"));
    WriteBytes(dir / "src\\Stra\xC3\x9F" "e\\Gr\xC3\xB6\xC3\x9F" "e.txt", std::string("12"));
    pack::PackOptions options;
    options.codePage = pack::CodePage::Windows1252;
    options.settings.setupCommand = "R\xE9" "corder.exe";  // stored as 1252 bytes
    const std::string exe = dir / "inst.exe";
    std::string error;
    ASSERT_TRUE(pack::PackDirectory(StubPath(), dir / "src", options, exe, &error)) << error;
    const std::string out = dir / "recorder.txt";
    const RunResult r = RunStub(exe, RecordedRunOptions(dir.dirPath(), temp.dirPath(), out, {"-s"}));
    EXPECT_EQ(r.exitCode, 0u);
    std::vector<std::string> files;
    for (const auto& line : ReadRecorderOutput(out)) {
        if (line.first == "file_utf8") files.push_back(line.second);
    }
    const std::vector<std::string> expected = {"Caf\xC3\xA9.txt 5",
                                               "R\xC3\xA9" "corder.exe " +
                                                   std::to_string(ReadText(FixturePath("recorder")).size()),
                                               "Stra\xC3\x9F" "e\\Gr\xC3\xB6\xC3\x9F" "e.txt 2"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);

    // The same bytes under a resource that names 1251: "Файл.txt".
    std::vector<uint8_t> stub = StubImage();
    pack::IdentitySettings identity;
    identity.nameCodePage = 1251;
    ASSERT_TRUE(pack::ApplyIdentity(&stub, identity, &error)) << error;
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE";
    std::vector<uint8_t> installer;
    ASSERT_TRUE(AssembleInstaller(stub, s,
                                  {FileRecord("REC.EXE", ReadText(FixturePath("recorder"))),
                                   FileRecord("\xD4\xE0\xE9\xEB.txt", "x")},
                                  &installer, &error))
        << error;
    const std::string cyrillic = dir / "cyrillic.exe";
    ASSERT_TRUE(WriteBytes(cyrillic, installer));
    const std::string out2 = dir / "recorder2.txt";
    EXPECT_EQ(RunStub(cyrillic, RecordedRunOptions(dir.dirPath(), temp.dirPath(), out2, {"-s"})).exitCode,
              0u);
    bool seen = false;
    for (const auto& line : ReadRecorderOutput(out2)) {
        seen |= line.first == "file_utf8" &&
                line.second == "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB.txt 1";
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(WorkDirsIn(temp.dirPath()).empty());
}

}  // namespace
}  // namespace sfx::test
