// Reading the solid payload's head and table from the stub's own executable;
// shared by the extraction run and the clean-up.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "format/config_block.h"
#include "format/record_paths.h"
#include "format/solid_table.h"
#include "payload/record_names.h"
#include "win32/file_stream.h"
#include "win32/outcome.h"
#include "win32/virtual_buffer.h"

namespace sfx {

struct SolidPayload {
    SolidHead Head = {};
    VirtualBuffer Table;  // entries and names, checked
};

// Reads the head and the table at self's position (PayloadOffset, as
// OpenOwnPayload leaves it) and checks them whole, sums, CRC-32 and
// TotalChunks included; self is left at the first stream's first byte.
// Returns 0; -6 on a short read; -7 for a head or table that is damaged,
// does not fit the file, or cannot be held.
OutcomeCode LoadSolidPayload(ReadStream& self, const ConfigBlock& block, SolidPayload* payload);

// The entry at index of a loaded payload and the paths its name leads to
// below WorkDir; false when the name is refused (the same rules as a
// record's name).
bool SolidEntryAt(const SolidPayload& payload, uint32_t index, const NameCoding& names,
                  const char* WorkDir, SolidEntry* entry, RecordPaths* paths);

}  // namespace sfx
