#include "launch/launch.h"

namespace sfx {

SetupRun LastSetupRun;

void LaunchSetup(const char*) {}

DWORD RunAndWait(const char*, HWND) { return 0; }

}  // namespace sfx
