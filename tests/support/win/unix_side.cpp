/*
 * Turns Windows paths into Unix ones and runs Linux commands on them. The rename and the link both
 * translate their paths, hand a command line to RunUnix and then poll the file's attributes from
 * the Windows side until the change shows. They return false when a path does not translate, the
 * start fails or about ten seconds pass.
 */
#include "support/win/unix_side.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace sfx::test {

namespace {

template <typename Condition>
bool PollFor(Condition condition) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        if (GetTickCount() - start > 10000) return false;
        Sleep(20);
    }
    return true;
}

}  // namespace

std::string UnixPathOf(const std::string& windowsPath) {
    using ToUnixFn = char*(CDECL*)(const wchar_t*);
    // The step through void* avoids a compiler warning about casting between unlike function
    // types.
    auto toUnix = reinterpret_cast<ToUnixFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) return std::string();
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char* unixPath = toUnix(wide);
    if (unixPath == nullptr) return std::string();
    std::string out = unixPath;
    // The export's string lies on the process heap and is ours to free, once copied.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return out;
}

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

bool RenameFromLinux(const std::string& from, const std::string& to) {
    // The target's folder exists, the target does not: its Unix path is the
    // folder's and the last name.
    const size_t cut = to.find_last_of('\\');
    const std::string toDir = UnixPathOf(to.substr(0, cut));
    const std::string fromUnix = UnixPathOf(from);
    if (fromUnix.empty() || toDir.empty()) return false;
    if (!RunUnix("Z:\\bin\\mv " + fromUnix + " " + toDir + "/" + to.substr(cut + 1))) return false;
    return PollFor([&] { return GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

bool LinkFromLinux(const std::string& target, const std::string& link) {
    // The link does not exist yet, so only its folder is translated: C:\a\b becomes the Unix path
    // of C:\a with /b added.
    const size_t cut = link.find_last_of('\\');
    const std::string linkDir = UnixPathOf(link.substr(0, cut));
    const std::string targetUnix = UnixPathOf(target);
    if (targetUnix.empty() || linkDir.empty()) return false;
    if (!RunUnix("Z:\\bin\\ln -s " + targetUnix + " " + linkDir + "/" + link.substr(cut + 1))) {
        return false;
    }
    return PollFor([&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

}  // namespace sfx::test
