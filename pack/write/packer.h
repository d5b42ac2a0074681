// Packing a folder into an installer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/write/pack_options.h"

namespace sfx::pack {

// A file packed (or, on a dry run, to be packed).
struct PackedFile {
    std::string name;  // its name in the installer, with backslashes (UTF-8)
    std::string path;  // where it was read
    uint64_t size = 0;
};

struct PackSummary {
    size_t files = 0;
    uint64_t inputBytes = 0;
    int64_t installerSize = 0;
    int64_t stubSize = 0;
    std::string stubArchitecture;  // "x86" or "x64", once the stub is read
    // Why packing failed, where the caller words it itself.
    PackFailure failure = PackFailure::None;
    std::vector<std::string> warnings;
    // What the user may want to know: files' times clamped to the years the
    // format holds, empty folders not packed (warnings when strict).
    std::vector<std::string> notes;
    // Once the folder is read: the files in the order packed, and every
    // folder walked (the inputs a build system may watch).
    std::vector<PackedFile> packed;
    std::vector<std::string> folders;
};

// Packs every file below dir into an installer at outPath, made from the
// stub at stubPath. Each file becomes one record named pathPrefix followed by
// its relative path with backslashes, in the order of the names. The
// installer is written under a temporary name beside outPath and renamed when
// complete, with its PE checksum; nothing is left behind on failure. Refused
// before anything is compressed: an output inside dir or that is not a
// regular file, a signed stub, and under options.strict any warning. With
// options.dryRun, returns after the checks with the summary filled in and
// nothing written.
bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, std::string* error);
bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, PackSummary* summary,
                   std::string* error);

}  // namespace sfx::pack
