// Reading the payload records from the stub's own executable; shared by the
// extraction run and the clean-up.
#pragma once

#include <windows.h>

#include "app/outcome.h"
#include "app/file_stream.h"
#include "format/config_block.h"
#include "format/payload_record.h"

namespace sfx {

// Opens the executable for reading (others may read it, nobody may write it),
// checks its length against PayloadOffset (and ExpectedFileSize when asked)
// and moves to the first record. Returns 0, -4 or -5.
OutcomeCode OpenOwnPayload(HINSTANCE instance, const ConfigBlock& block, bool checkExpectedSize,
                           ReadStream* self);

enum class RecordReadStatus { Ok, ShortRead, BadField };

// NameLength and Name (descrambled, terminated).
RecordReadStatus ReadRecordName(ReadStream& self, RecordHead* head);
// DosDateTime and DataSize.
RecordReadStatus ReadRecordTail(ReadStream& self, RecordHead* head);

}  // namespace sfx
