// A working directory closed to others and held against swaps, arguments
// kept whole, documents, packages and batch files as setup commands, and the
// silent log's refusal of links and devices, end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

const std::string& RecorderBytes() {
    static const std::string bytes = ReadText(FixturePath("recorder"));
    return bytes;
}

// An argument as a command line must spell it for the C runtime to read it
// back (the rules the stub follows for its setup program, written out here
// once more on their own).
std::string Quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

struct Fixture {
    ScratchDir dir{"sec"};
    ScratchDir temp{"temp"};
    std::string exe() const { return dir / "inst.exe"; }
    std::string out() const { return dir / "recorder.txt"; }

    RunOptions Options(std::vector<std::string> args,
                       std::vector<std::pair<std::string, std::string>> env = {}) const {
        return RecordedRunOptions(dir.dirPath(), temp.dirPath(), out(), std::move(args),
                                  std::move(env));
    }
};

TEST(Security, ArgumentsReachTheSetupProgramWhole) {
    const std::vector<std::vector<std::string>> cases = {
        {"/DIR=C:\\Program Files\\App"},
        {"-s", "a\tb", "plain"},
        {"say \"hi\"", "C:\\My Dir\\", "C:\\no\\blank\\"},
        {"a\\\\\"b c", "\\\\server\\share name\\x"},
        // An empty argument is one too; dropping it would shift the rest.
        {"a", "", "b"},
        {""},
    };
    Fixture f;
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE /z";
    WriteInstaller(f.exe(), s, {FileRecord("REC.EXE", RecorderBytes())});
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        DeleteFileA(f.out().c_str());
        std::vector<std::string> quoted;
        for (const std::string& a : args) quoted.push_back(Quoted(a));
        const RunResult r = RunStub(f.exe(), f.Options(quoted));
        EXPECT_EQ(r.exitCode, 0u);
        const auto rec = ReadRecorderOutput(f.out());
        ASSERT_EQ(RecorderValue(rec, "argc"), std::to_string(args.size() + 2));
        for (size_t i = 0; i < args.size(); ++i) {
            EXPECT_EQ(RecorderValue(rec, "argv" + std::to_string(i + 1)), args[i]);
        }
        EXPECT_EQ(RecorderValue(rec, "argv" + std::to_string(args.size() + 1)), "/z");
    }
}

// A document type whose open command is the recorder, registered in the
// test prefix for the time of one test. Each test names its own type, since
// the tests run side by side in the same prefix.
class RegisteredDocumentType {
public:
    explicit RegisteredDocumentType(const std::string& name) : name_(name) {
        const std::string command = "\"" + FixturePath("recorder") + "\" \"%1\" %*";
        SetDefault("." + name_, name_ + "File");
        SetDefault(name_ + "File\\shell\\open\\command", command);
    }
    ~RegisteredDocumentType() {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (name_ + "File").c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("." + name_).c_str());
    }

private:
    static void SetDefault(const std::string& key, const std::string& value) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(handle);
    }
    std::string name_;
};

TEST(Security, DocumentAsSetupCommandOpensWithItsRegisteredProgram) {
    RegisteredDocumentType type("sfxtestdoc");
    Fixture f;
    pack::InstallerSettings s;
    s.setupCommand = "PACKAGE.SFXTESTDOC /quiet";
    WriteInstaller(f.exe(), s, {FileRecord("PACKAGE.SFXTESTDOC", "not a program")});
    const RunResult r = RunStub(f.exe(), f.Options({"-s"}, {{"SFX_RECORDER_EXIT", "23"}}));
    // The registered program's exit code passes through as a setup program's.
    EXPECT_EQ(r.exitCode, 23u);
    const auto rec = ReadRecorderOutput(f.out());
    const std::string document = RecorderValue(rec, "argv1");
    EXPECT_EQ(lstrcmpiA(document.c_str(), (FirstWorkDir(f.temp.dirPath()) + "PACKAGE.SFXTESTDOC").c_str()),
              0)
        << document;
    // The document was there while its program ran, and went afterwards.
    EXPECT_TRUE(WorkDirsIn(f.temp.dirPath()).empty());
    EXPECT_EQ(ReadText(f.dir / "SETUP.LOG"), "");
}

// The stub loads shell32.dll at run time to open a document. A DLL of that
// name planted beside the installer, which is also the current folder, is
// not the one it gets.
TEST(Security, DllPlantedBesideTheInstallerIsNotLoaded) {
    RegisteredDocumentType type("sfxplantdoc");
    Fixture f;
    std::string planted = FixturePath("planted");
    planted.replace(planted.size() - 4, 4, ".dll");
    ASSERT_TRUE(CopyFileA(planted.c_str(), (f.dir / "shell32.dll").c_str(), FALSE));
    const std::string mark = f.temp / "planted-loaded.txt";

    // Without the restriction a program in that folder does load it: what the
    // test shows depends on that.
    ASSERT_TRUE(CopyFileA(FixturePath("recorder").c_str(), (f.dir / "control.exe").c_str(), FALSE));
    RunStub(f.dir / "control.exe",
            f.Options({}, {{"SFX_RECORDER_LOAD", "shell32.dll"}, {"SFX_PLANTED_MARK", mark}}));
    const std::string control = RecorderValue(ReadRecorderOutput(f.out()), "loaded");
    if (lstrcmpiA(control.c_str(), (f.dir / "shell32.dll").c_str()) != 0) {
        GTEST_SKIP() << "this Wine does not load a planted shell32.dll even without the "
                        "restriction (it took " << control << ")";
    }
    DeleteFileA(mark.c_str());
    DeleteFileA(f.out().c_str());

    pack::InstallerSettings s;
    s.setupCommand = "PACKAGE.SFXPLANTDOC";
    WriteInstaller(f.exe(), s, {FileRecord("PACKAGE.SFXPLANTDOC", "not a program")});
    const RunResult r = RunStub(f.exe(), f.Options({"-s"}, {{"SFX_PLANTED_MARK", mark},
                                                            {"SFX_RECORDER_EXIT", "4"}}));
    // The real shell32 opened the document.
    EXPECT_EQ(r.exitCode, 4u);
    EXPECT_EQ(ReadText(mark), "");
}

// Wine shows a Unix symbolic link to a folder as a reparse point. A folder of
// the working directory replaced by one while the setup program runs must
// not lead the clean-up to delete what the link points to.
TEST(Security, FolderReplacedByALinkWhileSetupRunsIsNotDeletedThrough) {
    Fixture f;
    const std::string victim = f.dir / "victim";
    MakeDirs(victim);
    WriteBytes(victim + "\\ONE.TXT", std::string("not the installer's"));
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE";
    WriteInstaller(f.exe(), s,
                   {FileRecord("REC.EXE", RecorderBytes()), FileRecord("DATA\\ONE.TXT", "one")});

    StubProcess stub(f.exe(), f.Options({"-s"}, {{"SFX_RECORDER_SLEEP", "4000"}}));
    ASSERT_TRUE(stub.started());
    // The recorder writes its lines as it starts, after the extraction.
    const DWORD start = GetTickCount();
    while (!FileExists(f.out()) && GetTickCount() - start < 60000) Sleep(50);
    ASSERT_TRUE(FileExists(f.out()));
    const std::string data = FirstWorkDir(f.temp.dirPath()) + "DATA";
    ASSERT_TRUE(DeleteFileA((data + "\\ONE.TXT").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(data.c_str()));
    const std::string link = UnixPathOf(data);
    ASSERT_FALSE(link.empty());
    ASSERT_TRUE(RunUnix("Z:\\bin\\ln -s " + UnixPathOf(victim) + " " + link));
    const DWORD planted = GetTickCount();
    while (GetFileAttributesA(data.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - planted < 10000) {
        Sleep(20);
    }
    ASSERT_NE(GetFileAttributesA(data.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    const RunResult r = stub.Wait(120000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(ReadText(victim + "\\ONE.TXT"), "not the installer's");
    EXPECT_TRUE(DirExists(victim));
    // The link itself goes before the scratch folders, so that their removal
    // does not walk through it.
    RunUnix("Z:\\bin\\rm " + link);
}

TEST(Security, SilentLogThatIsAHardLinkIsNotWritten) {
    Fixture f;
    // A file elsewhere that the run must leave alone, and a second name of it
    // where the log would go.
    const std::string target = f.temp / "elsewhere.txt";
    WriteBytes(target, std::string("keep"));
    ASSERT_TRUE(CreateHardLinkA((f.dir / "SETUP.LOG").c_str(), target.c_str(), nullptr));
    // A wrong password on the command line of a silent run is logged.
    pack::InstallerSettings locked;
    locked.password = "geheim";
    WriteInstaller(f.exe(), locked, {FileRecord("A.TXT", "a")});
    const RunResult r = RunStub(f.exe(), f.Options({"-s", "-pfout"}));
    EXPECT_NE(r.exitCode, 0u);
    EXPECT_EQ(ReadText(target), "keep");
}

// The working folder swapped while the setup program runs: renamed, and a
// link to another folder put in its place. The stub holds the folder, so a
// rename from Windows is refused; one from Linux, which Wine cannot stop (on
// NTFS the hold stops it), is caught by the check before the clean-up, which
// then deletes nothing through the link.
TEST(Security, WorkingFolderSwappedForALinkIsNotCleanedThrough) {
    Fixture f;
    const std::string victim = f.dir / "victim";
    MakeDirs(victim + "\\DATA");
    WriteBytes(victim + "\\REC.EXE", std::string("not the installer's"));
    WriteBytes(victim + "\\DATA\\ONE.TXT", std::string("not the installer's either"));
    pack::InstallerSettings s;
    s.setupCommand = "REC.EXE";
    WriteInstaller(f.exe(), s,
                   {FileRecord("REC.EXE", RecorderBytes()), FileRecord("DATA\\ONE.TXT", "one")});

    StubProcess stub(f.exe(), f.Options({"-s"}, {{"SFX_RECORDER_SLEEP", "4000"}}));
    ASSERT_TRUE(stub.started());
    const DWORD start = GetTickCount();
    while (!FileExists(f.out()) && GetTickCount() - start < 60000) Sleep(50);
    ASSERT_TRUE(FileExists(f.out()));
    std::string workDir = FirstWorkDir(f.temp.dirPath());
    workDir.pop_back();
    const std::string workDirUnix = UnixPathOf(workDir);
    const std::string aside = workDir + "-aside";
    const bool renamedFromWindows = MoveFileA(workDir.c_str(), aside.c_str()) != FALSE;
    EXPECT_FALSE(renamedFromWindows) << "the folder is not held";
    if (!renamedFromWindows) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        ASSERT_TRUE(RenameFromLinux(workDir, aside));
    }
    ASSERT_TRUE(LinkFromLinux(victim, workDir));
    ASSERT_NE(GetFileAttributesA(workDir.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    const RunResult r = stub.Wait(120000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(ReadText(victim + "\\REC.EXE"), "not the installer's");
    EXPECT_EQ(ReadText(victim + "\\DATA\\ONE.TXT"), "not the installer's either");
    // The link goes before the scratch folders, so that their removal does
    // not walk through it.
    RunUnix("Z:\\bin\\rm " + workDirUnix);
}

// The -f2 log asked for through a folder that is a link to somewhere else is
// not written there: the log goes beside the installer and says so.
TEST(Security, LogPathThroughAFolderLinkIsNotWrittenThrough) {
    Fixture f;
    const std::string elsewhere = f.temp / "elsewhere";
    MakeDirs(elsewhere);
    ASSERT_TRUE(LinkFromLinux(elsewhere, f.dir / "linkdir"));
    WriteInstaller(f.exe(), pack::InstallerSettings(), {FileRecord("A.TXT", "a")});
    const std::string asked = f.dir / "linkdir\\x.log";
    const RunResult r = RunStub(f.exe(), f.Options({"-s", "-f2" + asked}));
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_FALSE(FileExists(elsewhere + "\\x.log"));
    EXPECT_EQ(ReadText(f.dir / "SETUP.LOG"), "Kon doelbestand " + asked + " niet openen.\r\n");
    RunUnix("Z:\\bin\\rm " + UnixPathOf(f.dir.path()) + "/linkdir");
}

// Spellings that would write to a device or nowhere are refused with the
// same sign instead of silently giving no log.
TEST(Security, LogPathSpellingsThatNameNoFileAreRefused) {
    Fixture f;
    pack::InstallerSettings locked;
    locked.password = "geheim";
    WriteInstaller(f.exe(), locked, {FileRecord("A.TXT", "a")});
    for (const std::string& asked :
         {f.dir.path() + "/sub/x.log", std::string("nul.txt"), f.dir / "con.log"}) {
        SCOPED_TRACE(asked);
        DeleteFileA((f.dir / "SETUP.LOG").c_str());
        const RunResult r = RunStub(f.exe(), f.Options({"-s", "-pfout", "-f2" + asked}));
        EXPECT_EQ(r.exitCode, 11u);
        EXPECT_EQ(ReadText(f.dir / "SETUP.LOG"), "Kon doelbestand " + asked +
                                                     " niet openen.\r\n"
                                                     "U heeft een onjuist wachtwoord ingevoerd.\r\n");
    }
}

// A batch file as setup command gets its arguments through cmd.exe. One that
// cmd would read as a second command is refused (message 4, exit 16); others
// reach the program that the batch file starts whole.
TEST(Security, BatchSetupProgramGetsNoCommandsOfTheCaller) {
    Fixture f;
    pack::InstallerSettings s;
    s.setupCommand = "RUN.CMD";
    WriteInstaller(f.exe(), s,
                   {FileRecord("RUN.CMD", "@\"%~dp0REC.EXE\" %*\r\n"),
                    FileRecord("REC.EXE", RecorderBytes())});
    RunOptions refused = f.Options({"-s", "x&set>pwn.txt"});
    refused.cwd = f.dir.dirPath();
    RunResult r = RunStub(f.exe(), refused);
    EXPECT_EQ(r.exitCode, 16u);
    EXPECT_FALSE(FileExists(f.dir / "pwn.txt"));
    EXPECT_FALSE(FileExists(f.out()));
    EXPECT_EQ(ReadText(f.dir / "SETUP.LOG"), "WinExec mislukt: return=160\r\n");

    r = RunStub(f.exe(), f.Options({"-s", "\"two words\"", "a,b", "k=v"}));
    EXPECT_EQ(r.exitCode, 0u);
    const auto rec = ReadRecorderOutput(f.out());
    EXPECT_EQ(RecorderValue(rec, "argc"), "5");
    EXPECT_EQ(RecorderValue(rec, "argv2"), "two words");
    EXPECT_EQ(RecorderValue(rec, "argv3"), "a,b");
    EXPECT_EQ(RecorderValue(rec, "argv4"), "k=v");
}

// The .msi extension pointed at the recorder for the time of one test, so
// that a package opened by its association would reach the recorder.
class MsiAssociationToRecorder {
public:
    MsiAssociationToRecorder() {
        char value[256] = {};
        LONG size = sizeof(value);
        hadOld_ = RegQueryValueA(HKEY_CLASSES_ROOT, ".msi", value, &size) == ERROR_SUCCESS;
        old_ = value;
        Set(".msi", "SfxRecorderPackage");
        Set("SfxRecorderPackage\\shell\\open\\command",
            "\"" + FixturePath("recorder") + "\" \"%1\" %*");
    }
    ~MsiAssociationToRecorder() {
        if (hadOld_) Set(".msi", old_);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "SfxRecorderPackage");
    }

private:
    static void Set(const std::string& key, const std::string& value) {
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                               static_cast<DWORD>(value.size())),
                  ERROR_SUCCESS);
    }
    bool hadOld_ = false;
    std::string old_;
};

// A package is handed to msiexec from the system folder with the stub's
// arguments, not to whatever program its extension is associated with
// (which elsewhere may be the user's choice): the recorder, associated here,
// is not started; Wine's msiexec refuses a package that is none with an
// installer error (1627 in Wine 8), and that code passes through.
TEST(Security, PackageStartsThroughSystemMsiexec) {
    MsiAssociationToRecorder association;
    Fixture f;
    pack::InstallerSettings s;
    s.setupCommand = "PRODUCT.MSI";
    WriteInstaller(f.exe(), s, {FileRecord("PRODUCT.MSI", "not a package")});
    const RunResult r = RunStub(f.exe(), f.Options({"-s", "/qn"}));
    EXPECT_FALSE(FileExists(f.out()));
    EXPECT_GE(r.exitCode, 1601u);
    EXPECT_LE(r.exitCode, 1650u);
    EXPECT_TRUE(WorkDirsIn(f.temp.dirPath()).empty());
}

}  // namespace
}  // namespace sfx::test
