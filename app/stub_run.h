// The state of one run of the stub, owned by StubMain and handed to each step.
#pragma once

#include <windows.h>

#include "app/options.h"
#include "format/config_block.h"
#include "launch/launch.h"
#include "ui/progress_state.h"
#include "ui/progress_window.h"
#include "win32/messages.h"
#include "workarea/workdir.h"
#include "workarea/workdir_hold.h"

namespace sfx {

struct StubRun {
    HINSTANCE StubInstance = nullptr;
    // SilentMode, CommandLinePassword and LogFilePath, from the command line.
    StubOptions Options;
    // The argument vector as the C runtime split it; argument 0 is the stub.
    int StubArgc = 0;
    char** StubArgv = nullptr;
    // Where messages go: boxes, or the log in silent mode, open for the run.
    MessageSink Messages;
    FileHandle LogFile;

    // The working directory with its closing backslash; empty when none.
    char WorkDir[kWorkDirSize] = {};
    // True when this run created WorkDir.
    bool WorkDirCreated = false;
    // WorkDir held open from its creation to the clean-up.
    FileHandle WorkDirHold;

    // The configuration block, and the password that the gate compares.
    ConfigBlock Block = {};
    char Password[kPasswordSize] = {};

    // The chunk counters behind the bar, and the window that shows them.
    ProgressState Progress;
    ProgressWindowState Window;

    // What became of the setup program.
    SetupRun LastSetupRun;
    // The record file named by message 11 after an expansion failed.
    char FailedRecordName[MAX_PATH] = {};
};

// The whole run, from the window's creation to the exit code.
int StubMain(HINSTANCE instance, int argc, char** argv);

}  // namespace sfx
