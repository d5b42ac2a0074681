// An installer in a scratch folder, started without -s so that its windows
// show on the display, for the GUI tests to drive.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "support/win/test_support_win.h"

namespace sfx::gui {

struct GuiRun {
    test::ScratchDir dir{"gui"};
    test::ScratchDir temp{"temp"};
    std::unique_ptr<test::StubProcess> process;

    std::string exe() const { return dir / "inst.exe"; }
    // The working folder the stub creates first, upper-cased as it names it.
    std::string work() const;

    // Writes the installer, on the stub as built or on the given one.
    void Build(const pack::InstallerSettings& settings,
               const std::vector<test::RecordSpec>& records);
    void Build(const std::vector<uint8_t>& stub, const pack::InstallerSettings& settings,
               const std::vector<test::RecordSpec>& records);
    // Starts it with TEMP set to the scratch temp folder; returns at once.
    void Start(const std::vector<std::string>& args = {});
    DWORD pid() const { return process ? process->processId() : 0; }
    // Waits for the end; the exit code, or ~0u on a time-out.
    DWORD Finish(DWORD timeoutMs = 60000);

    // A visible top-level window of the stub.
    HWND WaitForWindow(const char* className, const char* caption, DWORD timeoutMs = 20000);

    // Files (not folders) anywhere below the temp folder.
    std::vector<std::string> FilesInTemp() const;
    bool LogExists() const { return test::FileExists(dir / "SETUP.LOG"); }
    std::string Log() const { return test::ReadText(dir / "SETUP.LOG"); }
};

using test::SmallPayload;
// What it leaves in the working folder.
std::vector<std::string> SmallPayloadTree();

// Settings with a title and a password (either may be empty).
pack::InstallerSettings Settings(const std::string& title, const std::string& password);

}  // namespace sfx::gui
