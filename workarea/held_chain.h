// The folders of the records' directory chains below the held working
// folder, each made relative to the level above it and held open until the
// extraction ends. Nothing is looked up by a path from the root again, so no
// folder swapped for a link, above or within a chain, can lead a file outside
// the working folder. The solid payload's files come in the order that packs
// best, not folder by folder, so every level stays held (up to a bound) and
// is opened once. Paths are UTF-8 (win32/wide_path.h).
#pragma once

#include <windows.h>

#include <cstddef>

#include "format/record_paths.h"
#include "win32/outcome.h"
#include "win32/win_handle.h"

namespace sfx {

// Levels held at once; past that, a level made or opened takes the place of
// an earlier one (which is opened again when needed).
constexpr size_t kMaxHeldLevels = 1024;

class HeldChain {
public:
    // root: the held working folder, which stays open longer than this.
    explicit HeldChain(HANDLE root) : root_(root) {}
    HeldChain(const HeldChain&) = delete;
    HeldChain& operator=(const HeldChain&) = delete;

    // Holds every level of chain ("" or "A\B\", each level closed by a
    // backslash), making those not there. A level that is a file counts, as
    // when made by name: what is made in it fails next. False with the
    // failure recorded (outcome -13, IDS_CANNOT_CREATE_DIR naming base and
    // the first level that could not be made or held, or is a link).
    bool Enter(const char* base, const char* chain, Failure* failure);

    // The deepest level of the last Enter (the root for ""), or an invalid
    // handle when that level is a file.
    HANDLE Folder() const { return folder_; }

private:
    struct Level {
        char chain[kPathSize];  // the chain's bytes up to and with this level's backslash
        FileHandle handle;
    };
    HANDLE root_;
    HANDLE folder_ = INVALID_HANDLE_VALUE;
    size_t count_ = 0;
    size_t next_ = 0;  // the place a level takes once all are in use
    Level levels_[kMaxHeldLevels];
};

}  // namespace sfx
