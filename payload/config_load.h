// Loading the configuration block from the stub's own resources.
#pragma once

#include <windows.h>

#include "win32/outcome.h"
#include "format/config_block.h"

namespace sfx {

// Finds, checks, copies and descrambles the block of the module. Returns 0,
// or -1 (no resource), -2 (wrong size, a version other than the records' or
// the solid payload's, a TotalChunks below 1, or a CODEPAGE resource that
// names no code page),
// -3 (RecordCount below 1). The block is decoded for -3 and for a TotalChunks
// below 1, and left as it was for the other failures. The block's
// NameCodePage comes from the CODEPAGE resource (0 without one).
OutcomeCode LoadConfigBlock(HINSTANCE instance, ConfigBlock* block);

}  // namespace sfx
