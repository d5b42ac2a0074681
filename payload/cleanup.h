// Removing what the run extracted, by walking the payload records again.
#pragma once

#include <windows.h>

#include "win32/outcome.h"

namespace sfx {

// Deletes every record's file below WorkDir (the working directory with its
// closing backslash; empty when the run has none, and then nothing is
// deleted) and the record's directory chain. WorkDir itself goes with the
// handle that holds it (workarea/workdir_hold.h). Returns the outcome of
// reading the block and the records.
OutcomeCode CleanupPayload(HINSTANCE instance, const char* WorkDir);

}  // namespace sfx
