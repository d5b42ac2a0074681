// What packing is given: the settings as stored, the compression, the
// identity, the times and the limits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/installer/identity.h"
#include "pack/installer/installer_texts.h"
#include "pack/installer/settings.h"
#include "pack/text/codepage.h"
#include "pack/write/zip_writer.h"

namespace sfx::pack {

struct PackProgress {
    uint64_t bytesDone = 0;   // bytes of the source files written so far
    uint64_t bytesTotal = 0;
    size_t filesDone = 0;
    size_t filesTotal = 0;
};

// How the files are compressed: deflate, each file a record of its own (the
// format every stub reads), or LZMA2 solid across files in two streams, the
// x86 filter on PE files (format/solid_table.h).
enum class PayloadMethod { Deflate, Lzma };

struct PackOptions {
    // The texts as they are stored: bytes of the installer's code page.
    InstallerSettings settings;
    PayloadMethod method = PayloadMethod::Deflate;
    // Deflate's settings (level, store); Lzma has fixed ones.
    ArchiveOptions archive;
    // The icon, version information and execution level written into the
    // stub's resources; empty: the stub's own.
    IdentitySettings identity;
    // The texts in place of the stub's own, one set per language (the first
    // the fallback), checked by MakeTextSets; empty: the stub's own.
    std::vector<texts::TextSet> texts;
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
    // Every warning is a failure, reported before anything is written; so is
    // an empty folder, otherwise a note.
    bool strict = false;
    // Every check and warning, and the summary of what would be packed, but
    // nothing compressed or written.
    bool dryRun = false;
    // Called on the calling thread after each file, and within large files.
    std::function<void(const PackProgress&)> progress;
};

// Failures the caller may word in its own terms (the command line names its
// options); every other failure is Other, with its sentence in *error.
enum class PackFailure { None, Other, WrongArchitecture, WarningsWhenStrict };

}  // namespace sfx::pack
