// Packing a folder into an installer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/write/pack_options.h"

namespace sfx::pack {

struct PackSummary {
    size_t files = 0;
    uint64_t inputBytes = 0;
    int64_t installerSize = 0;
    int64_t stubSize = 0;
    std::string stubArchitecture;  // "x86" or "x64", once the stub is read
    // Why packing failed, where the caller words it itself.
    PackFailure failure = PackFailure::None;
    std::vector<std::string> warnings;
};

// Packs every file below dir into an installer at outPath, made from the
// stub at stubPath. Each file becomes one record named pathPrefix followed by
// its relative path with backslashes, in the order of the names. The
// installer is written under a temporary name beside outPath and renamed when
// complete, with its PE checksum; nothing is left behind on failure. Refused
// before anything is compressed: an output inside dir or that is not a
// regular file, a signed stub, and under options.strict any warning.
bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, std::string* error);
bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, PackSummary* summary,
                   std::string* error);

}  // namespace sfx::pack
