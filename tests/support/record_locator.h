// Where the parts of a record lie in an installer's bytes, found with the
// products' own readers (the record-head decoder and the ZIP directory walk),
// so that a test can bend single fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/payload_record.h"
#include "support/installer_builder.h"

namespace sfx::test {

struct RecordLocation {
    size_t head = 0;        // the record's NameLength
    size_t data = 0;        // its Data: the member archive
    size_t end = 0;         // just past the Data
    size_t local = 0;       // the member's local header
    size_t memberData = 0;  // the member's compressed bytes
    size_t central = 0;     // the member's central header
    size_t endRecord = 0;   // the archive's end record
    RecordHead decoded = {};
};

// The index-th record (from 1) of the payload that the block at blockOffset
// points to. A record or archive that cannot be read fails the running test.
RecordLocation LocateRecord(const std::vector<uint8_t>& installer, size_t blockOffset, int index);
inline RecordLocation LocateRecord(const BuiltInstaller& built, int index) {
    return LocateRecord(built.bytes, built.blockOffset, index);
}

}  // namespace sfx::test
