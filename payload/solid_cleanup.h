// Removing what a solid payload's run extracted, by the same table.
#pragma once

#include "format/config_block.h"
#include "win32/file_stream.h"
#include "win32/outcome.h"

namespace sfx {

// Deletes every entry's file below WorkDir (with its closing backslash) and
// the entry's directory chain, reading the table at self's position
// (PayloadOffset). Nothing is deleted when the table is damaged or any name
// is refused: a refused name's paths could lead outside WorkDir. Returns the
// outcome of reading the table.
OutcomeCode RemoveSolidFiles(ReadStream& self, const ConfigBlock& block, const char* WorkDir);

}  // namespace sfx
