// What the end-to-end tests share: an installer in a scratch folder, run
// under wine64 with its own TEMP, and the checks made on its outcome.
#pragma once

#include <string>
#include <vector>

#include "support/win/test_support_win.h"

namespace sfx::test {

inline bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// inst.exe in a scratch folder, SETUP.LOG beside it, and the TEMP it
// extracts into.
struct StubRun {
    explicit StubRun(const char* tag = "run") : dir(tag) {}
    ScratchDir dir;
    ScratchDir temp{"temp"};
    std::string exe() const { return dir / "inst.exe"; }
    std::string log() const { return ReadText(dir / "SETUP.LOG"); }
    std::string work() const { return FirstWorkDir(temp.dirPath()); }
    RunResult Run(std::vector<std::string> args = {"-s"}) {
        RunOptions o;
        o.args = std::move(args);
        o.temp = temp.dirPath();
        return RunStub(exe(), o);
    }
};

// A log line of a failure table, "%W" standing for the working folder.
inline std::string ExpandWork(const std::string& text, const std::string& work) {
    std::string out = text;
    const size_t at = out.find("%W");
    if (at != std::string::npos) out.replace(at, 2, work);
    return out;
}

}  // namespace sfx::test
