// Loading the configuration block from the stub's own resources.
#pragma once

#include <windows.h>

#include "win32/outcome.h"
#include "format/config_block.h"

namespace sfx {

// Finds, checks, copies and descrambles the block of the module. Returns 0,
// or -1 (no resource), -2 (wrong size, a version other than the records' or
// the solid payload's, or a TotalChunks below 1),
// -3 (RecordCount below 1). The block is decoded for -3 and for a TotalChunks
// below 1, and left as it was for the other failures.
OutcomeCode LoadConfigBlock(HINSTANCE instance, ConfigBlock* block);

}  // namespace sfx
