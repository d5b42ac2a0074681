// Runs an installer silently a few times under the measuring eye of this
// driver: wall time of each run and the stub's peak memory (working set and
// private bytes, polled while it runs). The extracted files are removed
// after each run.
//
//   extract_driver INSTALLER TEMPDIR RUNS [ARGUMENTS [OUTDIR]]
//
// ARGUMENTS is the installer's command line after its name ("-s"); OUTDIR
// the folder it extracts into, removed after each run (TEMPDIR\~EXB0000).
// Another maker's installer is measured with its own arguments.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = dir + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
}

struct Sample {
    double seconds = 0;
    double cpuSeconds = 0;  // user and kernel time of the installer's process
    SIZE_T peakWorkingSet = 0;
    SIZE_T peakPrivate = 0;
    DWORD exitCode = 0;
};

void Observe(HANDLE process, Sample* s) {
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof(c);
    if (GetProcessMemoryInfo(process, &c, sizeof(c))) {
        if (c.PeakWorkingSetSize > s->peakWorkingSet) s->peakWorkingSet = c.PeakWorkingSetSize;
        if (c.PeakPagefileUsage > s->peakPrivate) s->peakPrivate = c.PeakPagefileUsage;
        if (c.PagefileUsage > s->peakPrivate) s->peakPrivate = c.PagefileUsage;
    }
}

Sample RunOnce(const std::string& installer, const std::string& temp, const std::string& arguments,
              const std::string& outDir) {
    Sample s;
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());
    std::string cmd = "\"" + installer + "\" " + arguments;
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    LARGE_INTEGER freq, start, end;
    QueryPerformanceFrequency(&freq);
    // wine64 refuses a start now and then with ERROR_INTERNAL_ERROR when
    // the machine is busy; it is tried again a few times.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        QueryPerformanceCounter(&start);
        started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &si, &pi) != 0;
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    if (!started) {
        std::fprintf(stderr, "cannot start %s: %lu\n", installer.c_str(), GetLastError());
        std::exit(1);
    }
    while (WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT) Observe(pi.hProcess, &s);
    QueryPerformanceCounter(&end);
    Observe(pi.hProcess, &s);
    GetExitCodeProcess(pi.hProcess, &s.exitCode);
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(pi.hProcess, &created, &exited, &kernel, &user)) {
        const auto ticks = [](const FILETIME& t) {
            return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        s.cpuSeconds = static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    s.seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
    RemoveTree(outDir);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: extract_driver INSTALLER TEMPDIR RUNS [ARGUMENTS [OUTDIR]]\n");
        return 2;
    }
    const std::string installer = argv[1];
    const std::string temp = argv[2];
    const int runs = std::atoi(argv[3]);
    const std::string arguments = argc > 4 ? argv[4] : "-s";
    const std::string outDir = argc > 5 ? argv[5] : temp + "\\~EXB0000";
    CreateDirectoryA(temp.c_str(), nullptr);
    RemoveTree(outDir);
    double best = 1e30;
    double bestCpu = 0;
    Sample worst;
    for (int i = 0; i < runs; ++i) {
        const Sample s = RunOnce(installer, temp, arguments, outDir);
        if (s.exitCode != 0) {
            std::fprintf(stderr, "run %d ended with exit code %lu\n", i, s.exitCode);
            return 1;
        }
        if (s.seconds < best) {
            best = s.seconds;
            bestCpu = s.cpuSeconds;
        }
        if (s.peakWorkingSet > worst.peakWorkingSet) worst.peakWorkingSet = s.peakWorkingSet;
        if (s.peakPrivate > worst.peakPrivate) worst.peakPrivate = s.peakPrivate;
    }
    std::printf("seconds=%.3f cpu_seconds=%.3f peak_working_set_kib=%lu peak_private_kib=%lu\n",
                best, bestCpu,
                static_cast<unsigned long>(worst.peakWorkingSet / 1024),
                static_cast<unsigned long>(worst.peakPrivate / 1024));
    return 0;
}
