// The setup program's start, the waits, the clean-up after it and the exit
// code, with the recorder fixture as the setup program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

// Read once and shared by all tests, as each packs the same program.
const std::string& RecorderBytes() {
    static const std::string bytes = ReadText(FixturePath("recorder"));
    return bytes;
}

// Holds one installer's folder, its own TEMP folder and the paths a run leaves its traces in. A
// test calls Pack() first, then starts exe() with Options(), and afterwards reads the recorder's
// output, the silent log and the working folder. Tests with several cases make a new fixture for
// each, so no output or folder of an earlier run can be mistaken for the current one.
struct LaunchFixture {
    ScratchDir dir{"launch"};
    ScratchDir temp{"temp"};
    std::string exe() const { return dir / "inst.exe"; }
    std::string out() const { return dir / "recorder.txt"; }
    std::string log() const { return ReadText(dir / "SETUP.LOG"); }
    // The path ends in a backslash, so file names are appended directly. Tests also ask for it
    // after the run, to build the expected command line or to check that the folder is gone.
    std::string work() const { return FirstWorkDir(temp.dirPath()); }

    // An installer whose payload is the recorder under programName plus a
    // few files, with the given setup command.
    void Pack(const std::string& programName, const std::string& setupCommand) {
        pack::InstallerSettings s;
        s.setupCommand = setupCommand;
        WriteInstaller(exe(), s,
                       {FileRecord(programName, RecorderBytes()), FileRecord("DATA\\ONE.TXT", "one"),
                        FileRecord("DATA\\SUB\\TWO.TXT", "two"), FileRecord("TOP.TXT", "top")});
    }

    // The variables in env steer the recorder, for example its exit code or how long it sleeps.
    RunOptions Options(std::vector<std::string> args,
                       std::vector<std::pair<std::string, std::string>> env = {}) const {
        return RecordedRunOptions(dir.dirPath(), temp.dirPath(), out(), std::move(args),
                                  std::move(env));
    }
};

TEST(Launch, CommandLinesAsTheRecorderReceivesThem) {
    struct Case {
        const char* program;
        const char* command;
        std::vector<std::string> args;
        std::string expectedTail;  // after the quoted program path
        std::vector<std::string> expectedArgv;  // argv[1..]
    };
    // The caller's arguments come before the command's own: "-s /q" with "SETUP.EXE /z" gives "-s
    // /q /z". The password argument -pgeheim is dropped, while -P and -Px pass. Blanks inside the
    // command stay as written. -sms is added where the command holds "setup" in any case, be it as
    // the program's name or, as in "/SeTuP", as an argument.
    const std::vector<Case> cases = {
        {"SETUP.EXE", "SETUP.EXE /z", {"-s", "/q"}, " -s /q /z -sms", {"-s", "/q", "/z", "-sms"}},
        {"REC.EXE", "REC.EXE", {"-s", "-pgeheim", "-P", "-Px"}, " -s -P -Px", {"-s", "-P", "-Px"}},
        {"REC.EXE", "REC.EXE  /a   b", {"-s"}, " -s  /a   b", {"-s", "/a", "b"}},
        {"REC.EXE", "rec.exe /SeTuP", {"-s"}, " -s /SeTuP -sms", {"-s", "/SeTuP", "-sms"}},
        // An argument with a blank is quoted again and stays whole.
        {"REC.EXE", "REC.EXE", {"-s", "\"two words\"", "-f2x.log"},
         " -s \"two words\" -f2x.log", {"-s", "two words", "-f2x.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LaunchFixture f;
        f.Pack(c.program, c.command);
        const RunResult r = RunStub(f.exe(), f.Options(c.args));
        EXPECT_EQ(r.exitCode, 0u);
        const auto rec = ReadRecorderOutput(f.out());
        // The program is spelled as the command gives it, not as it was packed: REC.EXE started as
        // rec.exe shows up in small letters.
        const std::string program = c.command[0] == 'r' ? "rec.exe" : std::string(c.program);
        EXPECT_EQ(RecorderValue(rec, "cmdline"), "\"" + f.work() + program + "\"" + c.expectedTail);
        // argc counts the program itself, hence one more than the arguments expected.
        ASSERT_EQ(RecorderValue(rec, "argc"), std::to_string(c.expectedArgv.size() + 1));
        for (size_t i = 0; i < c.expectedArgv.size(); ++i) {
            EXPECT_EQ(RecorderValue(rec, "argv" + std::to_string(i + 1)), c.expectedArgv[i]);
        }
        // The setup program inherits the stub's current directory.
        std::string cwd = f.dir.dirPath();
        // dirPath() ends in a backslash and the folder the recorder reports does not.
        cwd.pop_back();
        EXPECT_EQ(lstrcmpiA(RecorderValue(rec, "cwd").c_str(), cwd.c_str()), 0);
    }
}

TEST(Launch, FilesArePresentWhileItRunsAndGoneAfterwards) {
    LaunchFixture f;
    f.Pack("REC.EXE", "REC.EXE");
    const RunResult r = RunStub(f.exe(), f.Options({"-s"}));
    EXPECT_EQ(r.exitCode, 0u);
    std::vector<std::string> seen;
    for (const auto& line : ReadRecorderOutput(f.out())) {
        // Folders are listed by name alone, files with their size. The comparison below is exact,
        // so an extra file, a missing one or another order fails.
        if (line.first == "file" || line.first == "dir") seen.push_back(line.second);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"DATA", "DATA\\ONE.TXT 3", "DATA\\SUB",
                                              "DATA\\SUB\\TWO.TXT 3",
                                              "REC.EXE " + std::to_string(RecorderBytes().size()),
                                              "TOP.TXT 3"}));
    EXPECT_FALSE(DirExists(f.work()));
    EXPECT_TRUE(ListTree(f.temp.dirPath()).empty());
    EXPECT_EQ(f.log(), "");
}

TEST(Launch, WhatTheSetupProgramLeavesKeepsTheWorkingFolder) {
    LaunchFixture f;
    f.Pack("REC.EXE", "REC.EXE");
    RunStub(f.exe(), f.Options({"-s"}, {{"SFX_RECORDER_LEAVE", "LEFT.TXT"}}));
    // The packed files must be gone although the folder stays: the one file the recorder made is
    // all that is left.
    EXPECT_EQ(ListTree(f.work()), std::vector<std::string>{"LEFT.TXT"});
}

TEST(Launch, ExitCodeOfTheSetupProgramIsTheStubsExitCode) {
    // 3010 and 1603 do not fit in a byte, so a code cut to eight bits would show: 3010 would
    // become 194.
    for (const char* code : {"0", "3010", "1603"}) {
        LaunchFixture f;
        f.Pack("REC.EXE", "REC.EXE");
        const RunResult r = RunStub(f.exe(), f.Options({"-s"}, {{"SFX_RECORDER_EXIT", code}}));
        EXPECT_EQ(std::to_string(r.exitCode), code);
        EXPECT_FALSE(DirExists(f.work())) << code;
    }
}

TEST(Launch, MissingSetupProgramIsReportedAndCleanedUp) {
    LaunchFixture f;
    f.Pack("REC.EXE", "MISSING.EXE /x");
    const RunResult r = RunStub(f.exe(), f.Options({"-s"}));
    // 2 is Windows' error for a file not found. The stub's own exit code for a failed start is 16,
    // whatever the number in the log.
    EXPECT_EQ(f.log(), LogLine("WinExec mislukt: return=2"));
    EXPECT_EQ(r.exitCode, 16u);
    EXPECT_FALSE(DirExists(f.work()));
}

TEST(Launch, TooLongCommandLineIsRefusedNotCut) {
    LaunchFixture f;
    f.Pack("REC.EXE", "REC.EXE");
    const std::string longArg(260, 'a');
    const RunResult r = RunStub(f.exe(), f.Options({"-s", longArg}));
    // 111 is Windows' ERROR_BUFFER_OVERFLOW, here given for the command line that the 260 letters
    // make too long.
    EXPECT_EQ(f.log(), LogLine("WinExec mislukt: return=111"));
    EXPECT_EQ(r.exitCode, 16u);
    EXPECT_FALSE(FileExists(f.out()));  // nothing was started
    EXPECT_FALSE(DirExists(f.work()));
}

TEST(Launch, NoSetupCommandEndsWithZeroAndKeepsTheFiles) {
    LaunchFixture f;
    f.Pack("REC.EXE", "");
    const RunResult r = RunStub(f.exe(), f.Options({"-s"}));
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_FALSE(FileExists(f.out()));
    // With no program to wait for, the unpacked files are the result, so the clean-up leaves them.
    EXPECT_TRUE(FileExists(f.work() + "REC.EXE"));
}

TEST(Launch, KvdeleteWindowDelaysTheCleanUpUpToFiveSeconds) {
    struct Case {
        const char* holdMs;
        DWORD minMs;
        DWORD maxMs;
    };
    // Generous bounds: these show the wait, they are no benchmark.
    const Case cases[] = {{"2000", 1700, 4900}, {"10000", 4700, 9500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        LaunchFixture f;
        f.Pack("REC.EXE", "REC.EXE");
        // Started without waiting for its end, so that the test can watch the files and the window
        // meanwhile. The holder is the fixture itself, not the packed copy in the working folder
        // that the stub must delete.
        StubProcess stub(f.exe(), f.Options({"-s"}, {{"SFX_RECORDER_KVDELETE", c.holdMs},
                                                     {"SFX_RECORDER_HOLDER", FixturePath("recorder")}}));
        // The recorder has ended once its output is complete; time from there.
        DWORD recorderDone = 0;
        // Up to 3000 rounds of 10 ms, about 30 seconds. If the stub ends early or the window never
        // appears, recorderDone stays 0 and the ASSERT below stops the test.
        for (int i = 0; i < 3000 && stub.Running(); ++i) {
            if (ReadText(f.out()).find("end\n") != std::string::npos &&
                FindWindowA("kvdelete", nullptr) != nullptr) {
                recorderDone = GetTickCount();
                break;
            }
            Sleep(10);
        }
        ASSERT_NE(recorderDone, 0u);
        // While the window is there the files stay.
        EXPECT_TRUE(FileExists(f.work() + "TOP.TXT"));
        const RunResult r = stub.Wait(30000);
        // Unsigned subtraction gives the right span even if the tick count wraps to zero in
        // between.
        const DWORD waited = GetTickCount() - recorderDone;
        EXPECT_GE(waited, c.minMs);
        EXPECT_LE(waited, c.maxMs);
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_FALSE(DirExists(f.work()));
        // Let a longer-held window go before the next case.
        while (FindWindowA("kvdelete", nullptr) != nullptr) Sleep(50);
    }
}

// The stub's progress window (class "Progress") in a given process.
HWND FindProgressWindow(DWORD processId) {
    struct Search {
        DWORD pid;
        HWND found;
    } search = {processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            // EnumWindows takes a plain function, so the lambda captures nothing and gets its
            // search data through the parameter.
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            char cls[32];
            if (pid == s->pid && GetClassNameA(window, cls, sizeof(cls)) &&
                lstrcmpiA(cls, "Progress") == 0) {
                s->found = window;
                // FALSE ends the enumeration at the first match; with no match, found stays null.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(Launch, EndSessionDuringTheWaitCleansUpAndTheLaterCleanUpFindsNothing) {
    LaunchFixture f;
    f.Pack("REC.EXE", "REC.EXE");
    // Four seconds of sleep leave time to end the session while the setup program still runs.
    StubProcess stub(f.exe(), f.Options({"-s"}, {{"SFX_RECORDER_SLEEP", "4000"},
                                                 {"SFX_RECORDER_EXIT", "7"}}));
    // Wait until the recorder runs (its output is written at its start).
    for (int i = 0; i < 3000 && ReadText(f.out()).find("end\n") == std::string::npos; ++i) {
        Sleep(10);
    }
    HWND window = FindProgressWindow(stub.processId());
    ASSERT_NE(window, nullptr);
    DWORD_PTR result = 0;
    // The call returns once the window has handled the message, so the checks can follow at once
    // without polling. The 1 says that the session is really ending, and a stub that hangs costs
    // 10 seconds at most.
    SendMessageTimeoutA(window, WM_ENDSESSION, 1, 0, SMTO_BLOCK, 10000, &result);
    // The files are gone (the running program itself may stay until it ends)
    // and so is the window, while the setup program still runs.
    EXPECT_TRUE(stub.Running());
    EXPECT_FALSE(FileExists(f.work() + "TOP.TXT"));
    EXPECT_FALSE(DirExists(f.work() + "DATA"));
    EXPECT_FALSE(IsWindow(window));
    const RunResult r = stub.Wait(30000);
    // The stub went on waiting after the message and still passes on the setup program's exit
    // code.
    EXPECT_EQ(r.exitCode, 7u);
    // The second clean-up meets files that are already gone and must not log that as an error.
    EXPECT_EQ(f.log(), "");
    // Whatever the running program kept in place is removed once it has ended.
    EXPECT_FALSE(DirExists(f.work()));
}

}  // namespace
}  // namespace sfx::test
