#include "payload/config_load.h"

#include <cstring>

#include "ui/progress_update.h"

namespace sfx {

char Password[kPasswordSize];

OutcomeCode LoadConfigBlock(HINSTANCE instance, ConfigBlock* block) {
    HRSRC info = FindResourceA(instance, kConfigResourceName, "#1024");
    if (info == nullptr) return kOutcomeNoConfigResource;
    HGLOBAL loaded = LoadResource(instance, info);
    if (loaded == nullptr) return kOutcomeNoConfigResource;
    const void* data = LockResource(loaded);
    if (data == nullptr) return kOutcomeNoConfigResource;
    // A resource shorter than the block cannot hold one.
    if (SizeofResource(instance, info) < static_cast<DWORD>(kConfigBlockSize)) {
        return kOutcomeBadConfigBlock;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!HasKnownLayout(bytes)) return kOutcomeBadConfigBlock;
    DecodeConfigBlock(bytes, block);
    Progress.ChunksTotal = block->TotalChunks;
    std::memcpy(Password, block->Password, sizeof(Password));
    // Resources of a loaded module need no release on Win32.
    if (block->RecordCount < 1) return kOutcomeNoRecords;
    // The chunk total is the denominator of every percentage.
    if (block->TotalChunks < 1) return kOutcomeBadConfigBlock;
    return kOutcomeSuccess;
}

}  // namespace sfx
