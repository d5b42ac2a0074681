// The folders of a record's directory chain below the held working folder,
// each made relative to the level above it and held open while files are
// made in it. Nothing is looked up by a path from the root again, so no
// folder swapped for a link, above or within the chain, can lead a file
// outside the working folder; and the next record's chain keeps the levels
// it shares with this one. Paths are UTF-8 (win32/wide_path.h).
#pragma once

#include <windows.h>

#include <cstddef>

#include "format/record_paths.h"
#include "win32/outcome.h"
#include "win32/win_handle.h"

namespace sfx {

// Deeper chains than this cannot fit a path of 259 characters.
constexpr size_t kMaxChainLevels = 130;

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

    // The deepest level held by the last Enter (the root for ""), or an
    // invalid handle when that level is a file.
    HANDLE Folder() const;

private:
    HANDLE root_;
    char held_[kPathSize] = {};  // the levels held, as the chain's first bytes
    size_t depth_ = 0;
    bool lastIsFile_ = false;
    FileHandle levels_[kMaxChainLevels];
};

}  // namespace sfx
