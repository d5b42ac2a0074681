/*
 * Asks the system about the running process, through wide-character calls on Windows and the C
 * library or /proc elsewhere, and returns the text as UTF-8 on Windows and as the system's own
 * bytes elsewhere.
 */
#include "pack/sys/process.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace sfx::pack {

bool EnvironmentVariable(const char* name, std::string* value) {
#ifdef _WIN32
    const std::wstring wide(name, name + std::strlen(name));
    const wchar_t* v = _wgetenv(wide.c_str());
    // An unset variable leaves *value untouched, so a caller may put a default there first.
    if (v == nullptr) return false;
    *value = fs::path(v).u8string();
#else
    const char* v = std::getenv(name);
    if (v == nullptr) return false;
    *value = v;
#endif
    return true;
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

std::string OwnDirectory() {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // 0 means failure, and a result equal to the buffer's size means that the path was cut short;
    // neither gives a usable folder.
    if (n == 0 || n >= MAX_PATH) return ".";
    return fs::path(path).parent_path().u8string();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
#endif
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(fs::path(wide[i]).u8string());
    }
    // The array and its strings are one allocation, freed together once the arguments are copied.
    if (wide != nullptr) LocalFree(wide);
    SetConsoleOutputCP(CP_UTF8);
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

}  // namespace sfx::pack
