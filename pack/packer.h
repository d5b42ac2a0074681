// Packing a folder into an installer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/codepage.h"
#include "pack/identity.h"
#include "pack/installer.h"
#include "pack/zip_writer.h"

namespace sfx::pack {

struct PackProgress {
    uint64_t bytesDone = 0;   // bytes of the source files written so far
    uint64_t bytesTotal = 0;
    size_t filesDone = 0;
    size_t filesTotal = 0;
};

struct PackOptions {
    // The texts as they are stored: bytes of the installer's code page.
    InstallerSettings settings;
    ArchiveOptions archive;
    // The icon, version information and execution level written into the
    // stub's resources; empty: the stub's own.
    IdentitySettings identity;
    // The code page the file names (UTF-8 on disk) are converted to.
    CodePage codePage = CodePage::Ascii;
    // One time for every file instead of the files' own (reproducible builds).
    bool fixedTime = false;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    // Compressing threads; 0: one per core. The output does not depend on it.
    unsigned threads = 0;
    // Files of at least this size are deflated by zlib in pieces while they
    // are written, instead of whole in memory.
    uint64_t streamThreshold = 64u << 20;
    // At most this many bytes of source files are in memory at once (a larger
    // file below streamThreshold is taken alone).
    uint64_t windowBytes = 256u << 20;
    // Glob patterns of files and folders left out (see SourceSelection).
    std::vector<std::string> excludes;
    // When set ("x86" or "x64"), a stub of another architecture is refused.
    std::string architecture;
    // Every warning is a failure, reported before anything is written.
    bool strict = false;
    // Called on the calling thread after each file, and within large files.
    std::function<void(const PackProgress&)> progress;
};

struct PackSummary {
    size_t files = 0;
    uint64_t inputBytes = 0;
    int64_t installerSize = 0;
    int64_t stubSize = 0;
    std::string stubArchitecture;  // "x86" or "x64"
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

// Warnings about settings and names that pack but would not work as meant on
// Windows: a setup command whose program is not among names (relative names
// in the installer's code page, below the path prefix), and names that differ
// only in letter case.
std::vector<std::string> CheckPayloadNames(const InstallerSettings& settings,
                                           const std::vector<std::string>& relativeNames);

}  // namespace sfx::pack
