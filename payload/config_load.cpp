#include "payload/config_load.h"

namespace sfx {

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
    // Resources of a loaded module need no release on Win32.
    if (block->RecordCount < 1) return kOutcomeNoRecords;
    // The chunk total is the denominator of every percentage.
    if (block->TotalChunks < 1) return kOutcomeBadConfigBlock;
    return kOutcomeSuccess;
}

}  // namespace sfx
