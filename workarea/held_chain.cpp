#include "workarea/held_chain.h"

#include <cstring>
#include <utility>

#include "res/resource_ids.h"
#include "win32/path_helpers.h"
#include "win32/relative_file.h"
#include "workarea/dir_chain.h"

namespace sfx {

bool HeldChain::Enter(const char* base, const char* chain, Failure* failure) {
    folder_ = root_;
    const size_t baseLength = std::strlen(base);
    size_t start = 0;  // the first byte of the level at hand
    for (size_t end = 0; chain[end] != '\0'; ++end) {
        if (chain[end] != '\\') continue;
        const size_t length = end + 1;  // of the chain up to this level
        const Level* held = nullptr;
        for (size_t i = 0; i < count_ && held == nullptr; ++i) {
            if (std::memcmp(levels_[i].chain, chain, length) == 0 && levels_[i].chain[length] == '\0') {
                held = &levels_[i];
            }
        }
        if (held != nullptr) {
            folder_ = held->handle.get();
            start = length;
            continue;
        }
        char levelPath[2 * MAX_PATH];
        std::memcpy(levelPath, base, baseLength);
        std::memcpy(levelPath + baseLength, chain, end);
        levelPath[baseLength + end] = '\0';
        wchar_t name[kPathSize];
        const int nameLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, chain + start,
                                                   static_cast<int>(end - start), name, kPathSize);
        // A level path the clean-up could not name, a name that does not
        // convert, or a level below a file: refused, naming the level.
        FolderOpen opened = FolderOpen::Failed;
        FileHandle folder;
        if (folder_ != INVALID_HANDLE_VALUE && nameLength > 0 && baseLength + end < kLevelPathSize) {
            opened = OpenFolderIn(folder_, name, static_cast<size_t>(nameLength), &folder);
        }
        // A folder there before is a link when its handle says so (Windows)
        // or its name does: Wine opens a Unix link's target, and shows the
        // link by its name only.
        if (opened == FolderOpen::Held && IsReparsePoint(levelPath)) opened = FolderOpen::Link;
        if (opened == FolderOpen::NotAFolder) {
            folder_ = INVALID_HANDLE_VALUE;
        } else if (opened == FolderOpen::Link || opened == FolderOpen::Failed) {
            Fail(failure, kOutcomeDirChainFailed, IDS_CANNOT_CREATE_DIR, levelPath);
            return false;
        } else {
            Level& level = levels_[count_ < kMaxHeldLevels ? count_++ : next_++ % kMaxHeldLevels];
            std::memcpy(level.chain, chain, length);
            level.chain[length] = '\0';
            level.handle = std::move(folder);
            folder_ = level.handle.get();
        }
        start = end + 1;
    }
    return true;
}

}  // namespace sfx
