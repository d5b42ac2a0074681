// A record's name as the stub uses it: converted from the code page it was
// packed in to UTF-8, the form of every path in the stub, before its paths
// below the working directory are derived.
#pragma once

#include <windows.h>

#include <cstddef>

#include "format/config_block.h"
#include "format/record_paths.h"

namespace sfx {

struct NameCoding {
    UINT CodePage = CP_ACP;
    // The path prefix's length in UTF-8, the bytes each directory part loses.
    size_t PrefixLength = 0;
};

// The block's code page (CP_ACP when it names none) and prefix.
NameCoding NameCodingOf(const ConfigBlock& block);

// name (descrambled, in the names' code page) as UTF-8, then its paths below
// workDir (format/record_paths.h). False for a name that the code page does
// not define, or that DeriveRecordPaths refuses.
bool DeriveStubPaths(const char* name, const NameCoding& names, const char* workDir,
                     RecordPaths* paths);

}  // namespace sfx
