// Starting the setup program and waiting for it and for the "kvdelete" window.
#pragma once

#include <windows.h>

#include "win32/outcome.h"

namespace sfx {

// What became of the setup program, and its exit code when it finished.
struct SetupRun {
    SetupRunState state = SetupRunState::NotConfigured;
    DWORD exitCode = 0;
};

// Starts commandLine, hides window, and waits for the program and then for
// the "kvdelete" window, draining messages meanwhile. Records in *run how the
// program ended. Returns 0 when the program was started, else the system
// error code (*run is then left alone).
DWORD RunAndWait(const char* commandLine, HWND window, SetupRun* run);

}  // namespace sfx
