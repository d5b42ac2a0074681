// Reading the payload records from the stub's own executable; shared by the
// extraction run and the clean-up.
#pragma once

#include <windows.h>

#include "win32/outcome.h"
#include "win32/file_stream.h"
#include "format/config_block.h"
#include "format/payload_record.h"
#include "format/record_paths.h"
#include "payload/record_names.h"

namespace sfx {

// Opens the executable for reading (others may read it, nobody may write it),
// checks its length against PayloadOffset (and ExpectedFileSize when asked)
// and moves to the first record. Returns 0, -4 or -5.
OutcomeCode OpenOwnPayload(HINSTANCE instance, const ConfigBlock& block, bool checkExpectedSize,
                           ReadStream* self);

// NameLength and Name (descrambled, terminated), then the paths the name
// leads to below WorkDir (the working directory, with its closing
// backslash). Returns 0; -6 on a short read; -7 for a length out of range or
// a name that would leave WorkDir, not fit its paths or that the names' code
// page does not define (payload/record_names.h).
OutcomeCode ReadRecordName(ReadStream& self, const NameCoding& names, const char* WorkDir,
                           RecordHead* head, RecordPaths* paths);
// DosDateTime and DataSize. Returns 0; -6 on a short read; -7 for a DataSize
// below 1.
OutcomeCode ReadRecordTail(ReadStream& self, RecordHead* head);

}  // namespace sfx
