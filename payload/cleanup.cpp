#include "payload/cleanup.h"

#include <cstring>

#include "payload/config_load.h"
#include "payload/payload_stream.h"
#include "format/solid_table.h"
#include "payload/solid_cleanup.h"
#include "win32/path_helpers.h"
#include "workarea/dir_chain.h"
#include "workarea/workdir.h"

namespace sfx {

OutcomeCode CleanupPayload(HINSTANCE instance, const char* WorkDir) {
    // Without a working directory of its own every path would be relative
    // to the current directory: delete nothing then.
    if (WorkDir[0] == '\0') return kOutcomeSuccess;

    ConfigBlock block;
    const OutcomeCode loaded = LoadConfigBlock(instance, &block);
    if (loaded != kOutcomeSuccess) return loaded;
    ReadStream self;
    const OutcomeCode opened = OpenOwnPayload(instance, block, /*checkExpectedSize=*/false, &self);
    if (opened != kOutcomeSuccess) return opened;

    // The solid payload names its files in one table; today's in the records.
    const bool solid = block.FormatVersion == kSolidFormatVersion;
    if (solid) {
        const OutcomeCode removed = RemoveSolidFiles(self, block, WorkDir);
        if (removed != kOutcomeSuccess) return removed;
    }
    const NameCoding names = NameCodingOf(block);
    for (int32_t i = 0; i < (solid ? 0 : block.RecordCount); ++i) {
        // A name the run refused produced nothing, and its paths could lead
        // outside WorkDir: it ends the walk as a malformed record.
        RecordHead head;
        RecordPaths paths;
        const OutcomeCode named = ReadRecordName(self, names, WorkDir, &head, &paths);
        if (named != kOutcomeSuccess) return named;
        // Nothing is deleted beneath a level that is a link. A file that is
        // a link itself goes as a link: its target stays. A temporary
        // archive that a failed run left goes too.
        if (!ChainHasLink(WorkDir, paths.RelativeDir)) {
            DeleteWorkFile(paths.FinalFile);
            DeleteWorkFile(paths.TempArchive);
        }
        RemoveDirChain(WorkDir, paths.RelativeDir);
        const OutcomeCode tail = ReadRecordTail(self, &head);
        if (tail != kOutcomeSuccess) return tail;
        self.Skip(head.DataSize);
    }
    self.Close();
    return kOutcomeSuccess;
}

}  // namespace sfx
