// The stub's entry point: the argument vector, the DLL search order, and the
// run (app/stub_run.cpp), whose result is the process exit code.
#include <windows.h>

#include "app/stub_run.h"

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

}  // namespace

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
    RestrictDllSearch();
    ExitProcess(static_cast<UINT>(sfx::StubMain(GetModuleHandleA(nullptr), argc, argv)));
}
