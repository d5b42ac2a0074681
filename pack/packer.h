// Packing a folder into an installer.
#pragma once

#include <string>

#include "pack/installer.h"
#include "pack/zip_writer.h"

namespace sfx::pack {

struct PackOptions {
    InstallerSettings settings;
    ArchiveOptions archive;
};

// Packs every file below dir into an installer at outPath, made from the
// stub at stubPath. Each file becomes one record named pathPrefix followed by
// its relative path with backslashes.
bool PackDirectory(const std::string& stubPath, const std::string& dir,
                   const PackOptions& options, const std::string& outPath, std::string* error);

}  // namespace sfx::pack
