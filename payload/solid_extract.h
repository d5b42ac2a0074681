// Extraction of the solid payload: every file decoded from its stream
// straight into place, in large writes.
#pragma once

#include <windows.h>

#include "format/config_block.h"
#include "ui/progress_window.h"
#include "win32/file_stream.h"
#include "win32/outcome.h"

namespace sfx {

// Extracts the solid payload of self (opened by OpenOwnPayload) below
// WorkDir (with its closing backslash). Every name is checked before
// anything is written. The window is pumped every few tens of milliseconds
// and the bar advances by the bytes written. Returns 0, or the first
// failure's outcome with the failure recorded, as the record walk does for
// the same kinds of failure: -6 or -7 for a short or damaged head or table
// (or a refused name), -13 with message 9 for a directory, -9 when the
// executable cannot be read, and -14 naming the file for one that cannot be
// created or written, or whose bytes do not decode or fail their CRC-32.
// Every folder and file is made relative to hold (the held WorkDir) and the
// folders above it, never by its path: a folder swapped for a link on the
// way cannot lead a file elsewhere. Without a held WorkDir the run ends with
// -13 and message 9 naming WorkDir.
OutcomeCode ExtractSolid(ReadStream& self, const ConfigBlock& block, const char* WorkDir,
                         const FileHandle& hold, ProgressWindowState& window, Failure* failure);

}  // namespace sfx
