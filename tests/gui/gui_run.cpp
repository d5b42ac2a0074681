/*
 * Writes an installer to a scratch folder, runs it with a separate scratch folder as TEMP, and
 * reports its exit code and what it left behind. Build has to come before Start, and Start before
 * the window waits and Finish, which work on the process it stores.
 */
#include "gui/gui_run.h"

#include <gtest/gtest.h>

#include "support/win/gui_driver.h"

namespace sfx::gui {

std::string GuiRun::work() const { return test::FirstWorkDir(temp.dirPath()); }

void GuiRun::Build(const pack::InstallerSettings& settings,
                   const std::vector<test::RecordSpec>& records) {
    test::WriteInstaller(exe(), settings, records);
}

void GuiRun::Build(const std::vector<uint8_t>& stub, const pack::InstallerSettings& settings,
                   const std::vector<test::RecordSpec>& records) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed assertion leaves only Build, with no installer written; the calling test runs on.
    ASSERT_TRUE(test::AssembleInstaller(stub, settings, records, &bytes, &error)) << error;
    test::WriteBytes(exe(), bytes);
}

void GuiRun::Start(const std::vector<std::string>& args) {
    test::RunOptions options;
    options.args = args;
    options.temp = temp.dirPath();
    process = std::make_unique<test::StubProcess>(exe(), options);
    ASSERT_TRUE(process->started());
}

DWORD GuiRun::Finish(DWORD timeoutMs) {
    // Without a Start this gives ~0u and records no failure itself.
    if (!process) return ~0u;
    const test::RunResult result = process->Wait(timeoutMs);
    EXPECT_FALSE(result.timedOut) << "the stub did not end in time";
    return result.timedOut ? ~0u : result.exitCode;
}

HWND GuiRun::WaitForWindow(const char* className, const char* caption, DWORD timeoutMs) {
    return WaitForTopWindow(pid(), className, caption, timeoutMs);
}

std::vector<std::string> GuiRun::FilesInTemp() const {
    std::vector<std::string> files;
    for (const std::string& e : test::ListTree(temp.dirPath())) {
        // Folders end in a backslash: "SUB\" is dropped, "SUB\B.TXT" kept.
        if (e.back() != '\\') files.push_back(e);
    }
    return files;
}

// Tests compare this with ListTree element by element, so order counts.
std::vector<std::string> SmallPayloadTree() { return {"A.TXT", "SUB\\", "SUB\\B.TXT"}; }

pack::InstallerSettings Settings(const std::string& title, const std::string& password) {
    pack::InstallerSettings s;
    s.productTitle = title;
    s.password = password;
    return s;
}

}  // namespace sfx::gui
