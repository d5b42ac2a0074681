#include "payload/solid_cleanup.h"

#include <cstring>

#include "payload/solid_payload.h"
#include "workarea/dir_chain.h"

namespace sfx {

OutcomeCode RemoveSolidFiles(ReadStream& self, const ConfigBlock& block, const char* WorkDir) {
    SolidPayload payload;
    const OutcomeCode loaded = LoadSolidPayload(self, block, &payload);
    if (loaded != kOutcomeSuccess) return loaded;
    const NameCoding names = NameCodingOf(block);
    SolidEntry entry;
    RecordPaths paths;
    for (uint32_t i = 0; i < payload.Head.EntryCount; ++i) {
        if (!SolidEntryAt(payload, i, names, WorkDir, &entry, &paths)) return kOutcomeBadRecordField;
    }
    for (uint32_t i = 0; i < payload.Head.EntryCount; ++i) {
        SolidEntryAt(payload, i, names, WorkDir, &entry, &paths);
        // Nothing is deleted beneath a level that is a link. A file that is
        // a link itself goes as a link: its target stays.
        if (!ChainHasLink(WorkDir, paths.RelativeDir)) DeleteWorkFile(paths.FinalFile);
        RemoveDirChain(WorkDir, paths.RelativeDir);
    }
    return kOutcomeSuccess;
}

}  // namespace sfx
