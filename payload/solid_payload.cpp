/*
 * Loads the head and table of a solid payload, checks them, and turns single table entries into
 * names and paths. LoadSolidPayload must succeed first: SolidEntryAt reads the table it allocated
 * and the count it decoded, and expects an index below that count.
 */
#include "payload/solid_payload.h"

#include "win32/path_helpers.h"
#include "zip/crc32.h"

namespace sfx {

OutcomeCode LoadSolidPayload(ReadStream& self, const ConfigBlock& block, SolidPayload* payload) {
    uint8_t head[kSolidHeadSize];
    if (!self.Read(head, sizeof(head))) return kOutcomeShortRecordRead;
    // An expected size of 1000 with an offset of 400 gives 600. The comparison keeps a negative
    // difference from becoming a huge unsigned size.
    const uint64_t payloadSize = block.ExpectedFileSize > block.PayloadOffset
                                     ? static_cast<uint64_t>(block.ExpectedFileSize - block.PayloadOffset)
                                     : 0;
    if (DecodeSolidHead(head, block.RecordCount, payloadSize, &payload->Head) != SolidStatus::Ok) {
        return kOutcomeBadRecordField;
    }
    const uint32_t tableSize = SolidTableSize(payload->Head);
    if (tableSize == 0 || !payload->Table.Allocate(tableSize)) return kOutcomeBadRecordField;
    if (!self.Read(payload->Table.get(), tableSize)) return kOutcomeShortRecordRead;
    // One running CRC-32: the head's result seeds the table's.
    uint32_t crc = Crc32Update(0, head + kSolidCrcFrom, kSolidHeadSize - kSolidCrcFrom);
    crc = Crc32Update(crc, payload->Table.get(), tableSize);
    if (CheckSolidTable(payload->Head, payload->Table.get(), crc, block.TotalChunks) != SolidStatus::Ok) {
        return kOutcomeBadRecordField;
    }
    return kOutcomeSuccess;
}

bool SolidEntryAt(const SolidPayload& payload, uint32_t index, const NameCoding& names,
                  const char* WorkDir, SolidEntry* entry, RecordPaths* paths) {
    ReadSolidEntry(payload.Table.get(), payload.Head.EntryCount, index, entry);
    return DeriveStubPaths(entry->Name, names, WorkDir, paths);
}

}  // namespace sfx
