#include "payload/record_names.h"

#include <cstring>

#include "win32/path_helpers.h"
#include "win32/wide_path.h"

namespace sfx {

NameCoding NameCodingOf(const ConfigBlock& block) {
    NameCoding names;
    names.CodePage = block.NameCodePage;
    char prefix[kPathSize];
    // A prefix that does not convert leaves no name that does: any length
    // serves.
    CodePageToUtf8(names.CodePage, block.PathPrefix, prefix, sizeof(prefix));
    names.PrefixLength = std::strlen(prefix);
    return names;
}

bool DeriveStubPaths(const char* name, const NameCoding& names, const char* workDir,
                     RecordPaths* paths) {
    char utf8[kPathSize];
    if (!CodePageToUtf8(names.CodePage, name, utf8, sizeof(utf8))) return false;
    return DeriveRecordPaths(utf8, names.PrefixLength, workDir, SplitPath, paths);
}

}  // namespace sfx
