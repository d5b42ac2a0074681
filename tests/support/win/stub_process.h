// Running the stub (or a fixture program) as a process under wine64: its
// command line, TEMP and further environment, current folder, and the wait
// for its end. And what a run leaves: the working folders, the file times.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sfx::test {

struct RunOptions {
    std::vector<std::string> args;     // appended to the command line as given
    std::string temp;                  // TEMP and TMP for the stub; empty: inherited
    std::vector<std::pair<std::string, std::string>> env;  // further variables
    std::string cwd;                   // current directory; empty: inherited
    DWORD timeoutMs = 120000;
};

struct RunResult {
    DWORD exitCode = 0;
    bool timedOut = false;
    DWORD elapsedMs = 0;
};

// Our environment with the options' overrides (UTF-8, or ANSI where not
// UTF-8), as CreateProcessW takes it with CREATE_UNICODE_ENVIRONMENT.
std::vector<wchar_t> EnvironmentBlock(const RunOptions& options);

// A started stub process.
class StubProcess {
public:
    StubProcess(const std::string& exe, const RunOptions& options);
    ~StubProcess();
    StubProcess(const StubProcess&) = delete;
    StubProcess& operator=(const StubProcess&) = delete;
    bool started() const { return process_ != nullptr; }
    DWORD processId() const { return processId_; }
    HANDLE handle() const { return process_; }
    // Waits for the end (killing the process after the time-out).
    RunResult Wait(DWORD timeoutMs);
    bool Running() const;

private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    DWORD startTick_ = 0;
};

RunResult RunStub(const std::string& exe, const RunOptions& options);

// A run in the folder dir (with its closing backslash) with TEMP at temp,
// whose recording setup program writes its report to recorderOut.
RunOptions RecordedRunOptions(const std::string& dir, const std::string& temp,
                              const std::string& recorderOut, std::vector<std::string> args,
                              std::vector<std::pair<std::string, std::string>> env = {});

// Silent-log helpers.
std::string LogLine(const std::string& text);  // text + CR LF

// FILETIME of a local DOS date and time, converted to UTC as the stub does.
FILETIME DosToUtcFileTime(uint16_t dosDate, uint16_t dosTime);
bool GetFileTimes(const std::string& path, FILETIME* created, FILETIME* accessed,
                  FILETIME* written);

// The first working folder the stub makes below temp (given with its closing
// backslash; the result has one too), upper-cased as the stub names it.
std::string FirstWorkDir(const std::string& temp);

// The ~EXBnnnn working folders below temp.
std::vector<std::string> WorkDirsIn(const std::string& temp);

}  // namespace sfx::test
