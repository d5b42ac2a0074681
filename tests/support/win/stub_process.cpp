/*
 * Starts a stub with a chosen command line, folder and environment and collects how it ended.
 * RunStub does a whole run: the StubProcess constructor builds the environment and starts the
 * program, Wait collects exit code and time, and the destructor closes the handle, ending a
 * program that still runs. A test that must act while the stub runs can hold a StubProcess itself.
 * The remaining functions prepare run options and check file times and work folders.
 */
#include "support/win/stub_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "support/files.h"

namespace sfx::test {

namespace {

// UTF-8 text as UTF-16; text that is not valid UTF-8 is taken in the ANSI code
// page, as the files' paths are (support/files.cpp). The command line and
// the current folder go wide, so that a test can use names that the ANSI
// code page cannot spell.
std::wstring Widen(const std::string& text) {
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int n = MultiByteToWideChar(codePage, flags, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
        // A bad sequence gives 0 in the strict UTF-8 pass, which moves on to the ANSI code page;
        // empty text gives 0 too but is a valid result.
        if (n <= 0 && !text.empty()) continue;
        std::wstring wide(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), &wide[0],
                            n);
        return wide;
    }
    return std::wstring();
}

}  // namespace

// Copies the test's own variables, then overrides them by name without regard to case: first temp,
// then env, so a TEMP in options.env wins over options.temp. The result is the block
// CreateProcessW expects, each entry closed by a NUL and one more at the end.
std::vector<wchar_t> EnvironmentBlock(const RunOptions& options) {
    std::vector<std::pair<std::wstring, std::wstring>> vars;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
        // Searching from p + 1 passes over a leading '=', so =C:=C:\dir splits into =C: and
        // C:\dir.
        const wchar_t* eq = wcschr(p + 1, L'=');  // names may start with '='
        if (eq == nullptr) continue;
        vars.emplace_back(std::wstring(p, eq), std::wstring(eq + 1));
    }
    FreeEnvironmentStringsW(block);
    auto set = [&](const std::string& name, const std::string& value) {
        const std::wstring wideName = Widen(name);
        for (auto& v : vars) {
            if (lstrcmpiW(v.first.c_str(), wideName.c_str()) == 0) {
                v.second = Widen(value);
                return;
            }
        }
        vars.emplace_back(wideName, Widen(value));
    };
    if (!options.temp.empty()) {
        set("TEMP", options.temp);
        set("TMP", options.temp);
    }
    for (const auto& e : options.env) set(e.first, e.second);
    std::vector<wchar_t> out;
    for (const auto& v : vars) {
        const std::wstring entry = v.first + L"=" + v.second;
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(L'\0');
    }
    out.push_back(L'\0');
    return out;
}

StubProcess::StubProcess(const std::string& exe, const RunOptions& options) {
    // Only the path is quoted here; arguments go in as given, so a test must itself quote one that
    // holds spaces.
    std::string commandLine = "\"" + exe + "\"";
    for (const std::string& a : options.args) commandLine += " " + a;
    // CreateProcessW may write into its command line, so this string must not be const.
    std::wstring cmd = Widen(commandLine);
    const std::wstring cwd = Widen(options.cwd);
    std::vector<wchar_t> env = EnvironmentBlock(options);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // wine64 now and then refuses a start with ERROR_INTERNAL_ERROR (1359)
    // while other tests start programs in the same prefix; that start is
    // tried again. Any other failure is the test's.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        // Taken anew for each attempt, so that elapsedMs leaves out refused starts and the pauses
        // between them.
        startTick_ = GetTickCount();
        started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE,
                                 CREATE_UNICODE_ENVIRONMENT, env.data(),
                                 options.cwd.empty() ? nullptr : cwd.c_str(), &si, &pi) != 0;
        error = started ? 0 : GetLastError();
        if (!started && error != ERROR_INTERNAL_ERROR) break;
    }
    if (!started) {
        ADD_FAILURE() << "cannot start " << commandLine << ": error " << error;
        return;
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    processId_ = pi.dwProcessId;
}

StubProcess::~StubProcess() {
    if (process_ != nullptr) {
        if (Running()) TerminateProcess(process_, 255);
        CloseHandle(process_);
    }
}

bool StubProcess::Running() const {
    // A zero time-out only asks: WAIT_TIMEOUT means that the process has not ended yet.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

RunResult StubProcess::Wait(DWORD timeoutMs) {
    RunResult result;
    if (process_ == nullptr) return result;
    if (WaitForSingleObject(process_, timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process_, 255);
        // TerminateProcess returns before the process is gone; without this wait the exit code
        // read below could still be STILL_ACTIVE.
        WaitForSingleObject(process_, 5000);
    }
    result.elapsedMs = GetTickCount() - startTick_;
    GetExitCodeProcess(process_, &result.exitCode);
    return result;
}

RunResult RunStub(const std::string& exe, const RunOptions& options) {
    StubProcess process(exe, options);
    const RunResult result = process.Wait(options.timeoutMs);
    EXPECT_FALSE(result.timedOut) << exe << " did not end in time";
    return result;
}

std::string LogLine(const std::string& text) { return text + "\r\n"; }

FILETIME DosToUtcFileTime(uint16_t dosDate, uint16_t dosTime) {
    FILETIME local = {}, utc = {};
    DosDateTimeToFileTime(dosDate, dosTime, &local);
    LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

bool GetFileTimes(const std::string& path, FILETIME* created, FILETIME* accessed,
                  FILETIME* written) {
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open folders as well as files, and the sharing
    // flags admit a file that another handle has open for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileTime(file, created, accessed, written);
    CloseHandle(file);
    return ok != FALSE;
}

std::string FirstWorkDir(const std::string& temp) {
    std::string w = temp + "~EXB0000\\";
    CharUpperBuffA(&w[0], static_cast<DWORD>(w.size()));
    return w;
}

std::vector<std::string> WorkDirsIn(const std::string& temp) {
    std::vector<std::string> out;
    for (const std::string& e : ListTree(temp)) {
        if (e.rfind("~EXB", 0) == 0 && e.size() == 9 && e.back() == '\\') out.push_back(e);
    }
    return out;
}

RunOptions RecordedRunOptions(const std::string& dir, const std::string& temp,
                              const std::string& recorderOut, std::vector<std::string> args,
                              std::vector<std::pair<std::string, std::string>> env) {
    RunOptions o;
    o.args = std::move(args);
    o.temp = temp;
    o.cwd = dir;
    o.env = std::move(env);
    // Added last, so it overrides an entry of the same name in env.
    o.env.emplace_back("SFX_RECORDER_OUT", recorderOut);
    return o;
}

}  // namespace sfx::test
