#include "workarea/held_chain.h"

#include <cstring>
#include <utility>

#include "res/resource_ids.h"
#include "win32/path_helpers.h"
#include "win32/relative_file.h"
#include "workarea/dir_chain.h"

namespace sfx {

HANDLE HeldChain::Folder() const {
    if (lastIsFile_) return INVALID_HANDLE_VALUE;
    return depth_ == 0 ? root_ : levels_[depth_ - 1].get();
}

bool HeldChain::Enter(const char* base, const char* chain, Failure* failure) {
    lastIsFile_ = false;
    // The levels this chain shares with the one held stay held.
    size_t start = 0;  // the first byte of the first level not held
    size_t shared = 0;
    for (size_t i = 0; chain[i] != '\0' && chain[i] == held_[i]; ++i) {
        if (chain[i] == '\\') {
            start = i + 1;
            ++shared;
        }
    }
    while (depth_ > shared) levels_[--depth_].Close();
    held_[start] = '\0';

    const size_t baseLength = std::strlen(base);
    for (size_t end = start; chain[end] != '\0'; ++end) {
        if (chain[end] != '\\') continue;
        char levelPath[2 * MAX_PATH];
        std::memcpy(levelPath, base, baseLength);
        std::memcpy(levelPath + baseLength, chain, end);
        levelPath[baseLength + end] = '\0';
        wchar_t name[kPathSize];
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, chain + start,
                                               static_cast<int>(end - start), name, kPathSize);
        // A level path the clean-up could not name, a name that does not
        // convert, or a level below a file: refused, naming the level.
        FileHandle folder;
        FolderOpen opened = FolderOpen::Failed;
        if (!lastIsFile_ && length > 0 && baseLength + end < kLevelPathSize && depth_ < kMaxChainLevels) {
            opened = OpenFolderIn(Folder(), name, static_cast<size_t>(length), &folder);
        }
        // A folder there before is a link when its handle says so (Windows)
        // or its name does: Wine opens a Unix link's target, and shows the
        // link by its name only.
        if (opened == FolderOpen::Held && IsReparsePoint(levelPath)) opened = FolderOpen::Link;
        if (opened == FolderOpen::NotAFolder) {
            lastIsFile_ = true;
        } else if (opened == FolderOpen::Link || opened == FolderOpen::Failed) {
            Fail(failure, kOutcomeDirChainFailed, IDS_CANNOT_CREATE_DIR, levelPath);
            return false;
        } else {
            levels_[depth_++] = std::move(folder);
            std::memcpy(held_, chain, end + 1);
            held_[end + 1] = '\0';
        }
        start = end + 1;
    }
    return true;
}

}  // namespace sfx
