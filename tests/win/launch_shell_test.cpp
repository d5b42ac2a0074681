// Setup programs that need elevation, and documents, are started through
// the shell. Wine runs every program elevated, never answers
// kElevationRequired and keeps the user's classes out of HKEY_CLASSES_ROOT,
// so these cases go through the launch seam (WineCannotShow); the document
// case runs for real in the end-to-end tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launch/launch.h"
#include "res/resource_ids.h"

namespace {

// winerror.h of older mingw-w64 lacks the name.
constexpr DWORD kElevationRequired = 740;

// What the fake calls were told to do and what they saw.
struct Script {
    DWORD createError = 0;      // 0: the direct start works
    DWORD shellError = 0;       // 0: the shell start works
    bool shellStartsProcess = true;
    bool elevated = false;
    bool machineClass = true;  // the machine has a class for the extension
    int shellCalls = 0;
    HKEY classKey = nullptr;
    std::string program;
    std::string parameters;
} script;

// A real process that ends with code 7, standing in for the started program.
HANDLE StartExitSeven() {
    char line[] = "cmd.exe /c exit 7";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

BOOL WINAPI FakeCreateProcess(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                              DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA,
                              LPPROCESS_INFORMATION info) {
    if (script.createError != 0) {
        SetLastError(script.createError);
        return FALSE;
    }
    info->hProcess = StartExitSeven();
    info->hThread = nullptr;
    return info->hProcess != nullptr;
}

// Stands for the machine's class key; closing a predefined key does nothing.
const HKEY kMachineClass = HKEY_CURRENT_CONFIG;

bool FakeShellExecute(HWND, const char* program, const char* parameters, HKEY classKey,
                      HANDLE* process) {
    ++script.shellCalls;
    script.classKey = classKey;
    script.program = program;
    script.parameters = parameters;
    if (script.shellError != 0) {
        SetLastError(script.shellError);
        return false;
    }
    *process = script.shellStartsProcess ? StartExitSeven() : nullptr;
    return true;
}

bool FakeElevated() { return script.elevated; }
HKEY FakeMachineClassOf(const char*) { return script.machineClass ? kMachineClass : nullptr; }

const sfx::LaunchCalls kFakeCalls = {FakeCreateProcess, FakeShellExecute, FakeElevated,
                                     FakeMachineClassOf};

TEST(LaunchThroughShellWineCannotShow, Table) {
    struct Case {
        const char* name;
        DWORD createError;
        DWORD shellError;
        bool shellStartsProcess;
        bool started;
        sfx::SetupRunState state;
        int32_t failureNumber;
        int shellCalls;
        bool elevated = false;
        bool machineClass = true;
        // The shell was told to use the machine's class of the document.
        bool machineClassUsed = false;
    };
    using S = sfx::SetupRunState;
    const Case cases[] = {
        {"direct start", 0, 0, true, true, S::Finished, 0, 0},
        {"needs elevation", kElevationRequired, 0, true, true, S::Finished, 0, 1},
        {"a document", ERROR_BAD_EXE_FORMAT, 0, true, true, S::Finished, 0, 1},
        {"consent refused", kElevationRequired, ERROR_CANCELLED, true, false, S::NotStarted,
         ERROR_CANCELLED, 1},
        {"document handed to a running program", ERROR_BAD_EXE_FORMAT, 0, false, true,
         S::CodeUnknown, 0, 1},
        {"other errors are not retried", ERROR_FILE_NOT_FOUND, 0, true, false, S::NotStarted,
         ERROR_FILE_NOT_FOUND, 0},
        {"access denied is not retried", ERROR_ACCESS_DENIED, 0, true, false, S::NotStarted,
         ERROR_ACCESS_DENIED, 0},
        // Elevated, a document opens by the machine's class only, never by
        // one the user may have registered; without one it is not opened.
        {"elevated document", ERROR_BAD_EXE_FORMAT, 0, true, true, S::Finished, 0, 1, true,
         true, true},
        {"elevated document without a machine class", ERROR_BAD_EXE_FORMAT, 0, true, false,
         S::NotStarted, ERROR_NO_ASSOCIATION, 0, true, false},
        {"unelevated document without a machine class", ERROR_BAD_EXE_FORMAT, 0, true, true,
         S::Finished, 0, 1, false, false},
        // A program that needs elevation is a program, not a document.
        {"elevation asked while elevated", kElevationRequired, 0, true, true, S::Finished, 0, 1,
         true, false},
    };
    for (const Case& c : cases) {
        script = Script{c.createError, c.shellError, c.shellStartsProcess, c.elevated,
                        c.machineClass};
        sfx::SetupRun run;
        sfx::Failure failure;
        const bool started = sfx::RunAndWaitWith("\"C:\\T\\~EXB0000\\app.exe\" /S \"a b\" -sms",
                                                 nullptr, &run, &failure, kFakeCalls);
        EXPECT_EQ(started, c.started) << c.name;
        EXPECT_EQ(run.state, c.state) << c.name;
        if (c.state == S::Finished) {
            EXPECT_EQ(run.exitCode, 7u) << c.name;
        }
        EXPECT_EQ(failure.Number, c.failureNumber) << c.name;
        EXPECT_EQ(failure.MessageId, c.started ? 0 : IDS_START_FAILED) << c.name;
        EXPECT_EQ(script.shellCalls, c.shellCalls) << c.name;
        EXPECT_EQ(script.classKey == kMachineClass, c.machineClassUsed) << c.name;
        if (c.shellCalls != 0) {
            // The same program with the same arguments.
            EXPECT_EQ(script.program, "C:\\T\\~EXB0000\\app.exe") << c.name;
            EXPECT_EQ(script.parameters, "/S \"a b\" -sms") << c.name;
        }
    }
}

}  // namespace
