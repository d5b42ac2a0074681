// The walk over the payload records: each record's data is copied out of the
// executable into a temporary archive and expanded below the working
// directory.
#pragma once

#include <windows.h>

#include "format/config_block.h"
#include "ui/progress_window.h"
#include "win32/file_stream.h"
#include "win32/outcome.h"

namespace sfx {

// Extracts block.RecordCount records from self (the executable, opened by
// OpenOwnPayload) below WorkDir (with its closing backslash), counting chunks
// in window.Progress and showing them in the window. Returns 0, or the first
// failure's outcome with the failure recorded: message 9 with the directory
// for -13, message 5 with the temporary archive and the error number or
// message 6 with the archive for -8 (self is closed then), and the record's
// file as Path for -14.
// Before each record, WorkDir must still name the directory that hold holds;
// when it does not, the walk ends with -13 and message 9 naming WorkDir.
OutcomeCode ExtractRecords(ReadStream& self, const ConfigBlock& block, const char* WorkDir,
                           const FileHandle& hold, ProgressWindowState& window,
                           Failure* failure);

}  // namespace sfx
