#include "payload/config_load.h"

#include "format/name_code_page.h"
#include "format/solid_table.h"

namespace sfx {

namespace {

// The names' code page from the CODEPAGE resource; 0 (the ANSI code page)
// without one. False for a resource that holds no code page.
bool LoadNameCodePage(HINSTANCE instance, uint32_t* codePage) {
    *codePage = 0;
    HRSRC info = FindResourceA(instance, kNameCodePageResourceName, "#1024");
    if (info == nullptr) return true;
    HGLOBAL loaded = LoadResource(instance, info);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    return data != nullptr && ParseNameCodePage(static_cast<const uint8_t*>(data),
                                                SizeofResource(instance, info), codePage);
}

}  // namespace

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
    // Today's layout, or the same block in front of a solid payload.
    ConfigBlock decoded;
    DecodeConfigBlock(bytes, &decoded);
    const bool solid = decoded.BlockSize == static_cast<int32_t>(kConfigBlockSize) &&
                       decoded.FormatVersion == kSolidFormatVersion;
    if (!HasKnownLayout(bytes) && !solid) return kOutcomeBadConfigBlock;
    *block = decoded;
    // Resources of a loaded module need no release on Win32.
    if (!LoadNameCodePage(instance, &block->NameCodePage)) return kOutcomeBadConfigBlock;
    if (block->RecordCount < 1) return kOutcomeNoRecords;
    // The chunk total is the denominator of every percentage.
    if (block->TotalChunks < 1) return kOutcomeBadConfigBlock;
    return kOutcomeSuccess;
}

}  // namespace sfx
