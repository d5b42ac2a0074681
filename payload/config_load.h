// Loading the configuration block from the stub's own resources.
#pragma once

#include <windows.h>

#include "app/outcome.h"
#include "format/config_block.h"

namespace sfx {

// The configured password, read by the password gate.
extern char Password[kPasswordSize];

// Finds, checks, copies and descrambles the block of the module. Sets Password
// and the progress denominator. Returns 0, or -1 (no resource), -2 (wrong
// size or version, or a TotalChunks below 1), -3 (RecordCount below 1).
OutcomeCode LoadConfigBlock(HINSTANCE instance, ConfigBlock* block);

}  // namespace sfx
