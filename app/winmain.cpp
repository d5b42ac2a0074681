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

// The arguments as UTF-8, in one block of the process heap that lasts the
// run; null when they cannot be converted.
char** Utf8Arguments(int argc, wchar_t** wide) {
    size_t size = sizeof(char*) * (static_cast<size_t>(argc) + 1);
    for (int i = 0; i < argc; ++i) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        if (length <= 0) return nullptr;
        size += static_cast<size_t>(length);
    }
    auto** argv = static_cast<char**>(HeapAlloc(GetProcessHeap(), 0, size));
    if (argv == nullptr) return nullptr;
    char* next = reinterpret_cast<char*>(argv + argc + 1);
    char* const end = reinterpret_cast<char*>(argv) + size;
    for (int i = 0; i < argc; ++i) {
        argv[i] = next;
        next += WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, next, static_cast<int>(end - next),
                                    nullptr, nullptr);
    }
    argv[argc] = nullptr;
    return argv;
}

}  // namespace

// The stub is linked without the C runtime's start-up code, which would
// cost it several kilobytes; it has no static constructors to run. The
// argument vector comes from msvcrt's own splitter, as a C program's would,
// in its wide form: an argument outside the ANSI code page arrives whole.
struct StartupInfo {
    int newMode;
};
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env,
                                      int expandWildcards, StartupInfo* startup);

extern "C" void __cdecl StubEntry() {
    int argc = 0;
    wchar_t** wide = nullptr;
    wchar_t** env = nullptr;
    StartupInfo startup = {0};
    char** argv = nullptr;
    if (__wgetmainargs(&argc, &wide, &env, 0, &startup) >= 0 && wide != nullptr) {
        argv = Utf8Arguments(argc, wide);
    }
    if (argv == nullptr) {
        static char* none[] = {nullptr};
        argc = 0;
        argv = none;
    }
    RestrictDllSearch();
    ExitProcess(static_cast<UINT>(sfx::StubMain(GetModuleHandleA(nullptr), argc, argv)));
}
