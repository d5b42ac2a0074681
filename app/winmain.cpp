// The stub's entry point: window set-up, options, working directory, the
// extraction run, and the reaction to its outcome.
#include <windows.h>

#include <cstdlib>

#include "app/messages.h"
#include "app/outcome.h"
#include "app/stub_state.h"
#include "launch/launch.h"
#include "payload/extraction_run.h"
#include "res/resource_ids.h"
#include "ui/progress_window.h"
#include "workarea/cleanup.h"
#include "workarea/workdir.h"

namespace sfx {

namespace {

// Loads DLLs from the system directory only, so that a DLL planted beside a
// downloaded installer is never picked up. Older systems without the call
// keep at least the current directory out of the search.
void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel != nullptr) {
        auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
        if (setDefault != nullptr && setDefault(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */)) {
            return;
        }
    }
    SetDllDirectoryA("");
}

// Shows the message that belongs to a failed outcome.
void ReportOutcome(OutcomeCode outcome, OutcomeMessage message) {
    switch (message) {
        case OutcomeMessage::None:
            break;
        case OutcomeMessage::ExtractFailed:
            ReportStringMessage(nullptr, MB_OK, IDS_EXTRACT_FAILED, static_cast<int>(outcome));
            break;
        case OutcomeMessage::BadFormat:
            ReportStringMessage(nullptr, MB_OK, IDS_BAD_FORMAT);
            break;
        case OutcomeMessage::WrongPassword:
            ReportStringMessage(nullptr, MB_OK, IDS_WRONG_PASSWORD);
            break;
        case OutcomeMessage::DecompressFailed:
            ReportStringMessage(nullptr, MB_OK, IDS_DECOMPRESS_FAILED, FailedRecordName);
            break;
    }
}

}  // namespace

int StubMain(HINSTANCE instance, int argc, char** argv) {
    RestrictDllSearch();
    StubInstance = instance;
    StubArgc = argc;
    StubArgv = argv;
    InitProgressWindow(instance);
    ParseOptions(StubArgc, StubArgv, &Options);
    if (Options.SilentMode) InitSilentLog(instance);

    WorkDir[0] = '\0';
    if (!ChooseWorkDir(WorkDir)) {
        // Without a directory of its own the stub would extract into, and
        // later delete from, whatever directory is current: it stops here.
        ReportStringMessage(nullptr, MB_OK, IDS_NO_WORKDIR);
        FreeProgressResources();
        return kExitNoWorkDir;
    }

    const OutcomeCode outcome = RunExtraction(instance);
    if (outcome == kOutcomeSuccess) {
        DestroyWindow(ProgressWindow);
    } else {
        ShowWindow(ProgressWindow, SW_HIDE);
        const OutcomeReaction reaction = ReactionFor(outcome);
        ReportOutcome(outcome, reaction.message);
        if (reaction.cleanup) CleanupPayload(instance);
    }
    FreeProgressResources();
    return ExitCodeFor(outcome, LastSetupRun.state, LastSetupRun.exitCode);
}

}  // namespace sfx

// The stub is linked without the C runtime's start-up code, which would
// cost it several kilobytes; it has no static constructors to run. The
// argument vector comes from msvcrt's own splitter, as a C program's would.
struct StartupInfo {
    int newMode;
};
extern "C" int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int expandWildcards,
                                     StartupInfo* startup);

extern "C" void __cdecl StubEntry() {
    int argc = 0;
    char** argv = nullptr;
    char** env = nullptr;
    StartupInfo startup = {0};
    if (__getmainargs(&argc, &argv, &env, 0, &startup) < 0 || argv == nullptr) {
        static char* none[] = {nullptr};
        argc = 0;
        argv = none;
    }
    ExitProcess(static_cast<UINT>(sfx::StubMain(GetModuleHandleA(nullptr), argc, argv)));
}
