// One member as it is stored: read from its source file and deflated, or
// stored where deflating does not make it smaller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/sys/file.h"
#include "pack/write/pack_plan.h"
#include "pack/write/zip_writer.h"

namespace sfx::pack {

// A member compressed by a worker, waiting to be written.
struct Compressed {
    bool done = false;
    std::string error;  // empty on success
    MemberHeader header;
    std::vector<uint8_t> data;  // the member's data as stored
};

// Opens a source file for reading; *error names it and the reason.
bool OpenSourceFile(const SourceFile& f, UniqueFile* in, std::string* error);

// The sentences of a source file that changed while it was packed, and of
// an installer that would pass the format's size limit at it.
std::string ChangedWhilePacked(const SourceFile& f);
std::string PastTheSizeLimit(const SourceFile& f);

// Reads a whole source file; it must still have the size it was listed with.
bool ReadSourceFile(const SourceFile& f, std::vector<uint8_t>* content, std::string* error);

// The member of content (the file's whole bytes) named member, with the
// given time: deflated unless storing is asked for or deflating does not
// make it smaller.
Compressed CompressContent(const std::string& member, uint16_t dosDate, uint16_t dosTime,
                           std::vector<uint8_t> content, const ArchiveOptions& options);

// ReadSourceFile, then CompressContent; a failure is in the result's error.
Compressed CompressItem(const Item& item, const ArchiveOptions& options);

}  // namespace sfx::pack
