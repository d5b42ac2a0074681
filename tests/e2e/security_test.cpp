// A working directory closed to others, arguments kept whole, documents as
// setup commands, and the silent log's refusal of links, end to end.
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
    if (arg.find_first_of(" \t\"") == std::string::npos) return arg;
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

// The Unix path of a Windows path, from Wine's own export.
std::string UnixPathOf(const std::string& windowsPath) {
    using ToUnixFn = char*(CDECL*)(const wchar_t*);
    auto toUnix = reinterpret_cast<ToUnixFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) return std::string();
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char* unixPath = toUnix(wide);
    if (unixPath == nullptr) return std::string();
    std::string out = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return out;
}

// Starts a Unix program (Wine starts ELF files as they are). Wine gives no
// handle to wait on for it: the caller polls for its result.
bool RunUnix(std::string commandLine) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << commandLine << ": error " << GetLastError();
        return false;
    }
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    return true;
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

}  // namespace
}  // namespace sfx::test
