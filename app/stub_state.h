// Process-wide state of the stub that the entry point sets up.
#pragma once

#include <windows.h>

#include "app/options.h"

namespace sfx {

extern HINSTANCE StubInstance;
// SilentMode, CommandLinePassword and LogFilePath, from the command line.
extern StubOptions Options;
// The argument vector as the C runtime split it; argument 0 is the stub.
extern int StubArgc;
extern char** StubArgv;

}  // namespace sfx
