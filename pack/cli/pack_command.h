// The pack command: its options (each declared once, with its description),
// their checks, and the run with its progress bar and summary.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "pack/cli/identity_options.h"
#include "pack/write/packer.h"

namespace sfx::pack {

// What the pack command was given.
struct PackCommand {
    PackOptions options;
    std::string stub, arch = "x86", out, dir, codePage = "ascii", time, depfile;
    std::string compression = "deflate";
    int level = ArchiveOptions().level;
    unsigned threads = 0;
    // The texts as given (UTF-8), converted once the code page is known.
    std::string run, title, password, prefix;
    IdentityOptions identity;
    // The installer's languages ("de,en") and the vendor's texts file.
    std::string languages, textsFile;
    bool quiet = false;
    CLI::Option* archOption = nullptr;
    CLI::Option* levelOption = nullptr;
};

// The pack command's options. Each is one line here: a new option takes a
// field in PackCommand and a line below.
// Declares the pack command's options on pack, bound to *c.
void AddPackOptions(CLI::App* pack, PackCommand* c);

// Checks and converts what was given, packs, and reports; the exit code.
int Pack(PackCommand* command);

}  // namespace sfx::pack
