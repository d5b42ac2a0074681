// The example's setup program. The installer starts it from its working
// folder once everything is extracted; it writes a short report into the
// current directory (the folder the installer was started from), so that
// tools/run-example can show what happened, and shows nothing itself.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void ListFiles(FILE* out, const std::string& root, const std::string& relative) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((root + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ListFiles(out, root, relative + name + "\\");
        } else {
            std::fprintf(out, "  %s%s (%lu bytes)\n", relative.c_str(), name.c_str(),
                         static_cast<unsigned long>(data.nFileSizeLow));
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    std::string dir = exe;
    dir.erase(dir.rfind('\\') + 1);

    FILE* out = std::fopen("example-setup-report.txt", "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "The example setup program ran.\n");
    std::fprintf(out, "Its command line: %s\n", GetCommandLineA());
    std::fprintf(out, "Its folder: %s\n", dir.c_str());
    std::fprintf(out, "The files the installer extracted for it:\n");
    ListFiles(out, dir, "");
    std::fclose(out);
    return 0;
}
