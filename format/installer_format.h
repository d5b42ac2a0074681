// The installer file, as the packer writes it and the stub reads itself.
// Both include this header (or the parts it gathers); neither has a copy.
//
//   +----------------------------------------------+  offset 0
//   | stub image: the PE headers and sections of   |
//   | sfxstub.exe, as built                        |
//   |   .rsrc: resource type 1024 "MYRESOURCE",    |
//   |   422 bytes = configuration block (404)      |  config_block.h
//   |             + plain trailer (18)             |
//   +----------------------------------------------+  PayloadOffset
//   | record 1                                     |  payload_record.h
//   |   NameLength   int32, 1 to 260               |
//   |   Name         NameLength bytes, scrambled   |  scramble.h
//   |   DosDateTime  uint32: date low, time high   |
//   |   DataSize     int32, at least 1             |
//   |   Data         DataSize bytes: a ZIP archive |  zip/zip_format.h
//   |                of exactly one member         |
//   +----------------------------------------------+
//   | record 2 ... record RecordCount              |
//   +----------------------------------------------+  end of the last record
//   | bytes behind (a signature, say): ignored     |
//   +----------------------------------------------+  ExpectedFileSize <= file size
//
// Numbers are little-endian. The records are copied in chunks of 8,192
// bytes; TotalChunks in the block is their sum over all records, and divides
// every progress percentage. A record's name, less the path prefix's length
// of bytes from its folder part, is where its file goes below the working
// folder (record_paths.h); the rule for safe names is in safe_name.h.
#pragma once

#include "format/config_block.h"
#include "format/payload_record.h"
#include "format/record_paths.h"
#include "format/safe_name.h"
#include "format/scramble.h"
