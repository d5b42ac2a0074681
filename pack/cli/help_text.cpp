/*
 * Holds the fixed help paragraphs and assembles the texts that depend on constants or on the
 * build. Exit codes, the format version and the deflate engine are read from their own
 * declarations when a text is made, so those parts follow a change there. The numbers inside the
 * two footers are plain text and have to be edited by hand.
 */
#include "pack/cli/help_text.h"

#include "format/config_block.h"
#include "pack/cli/exit_codes.h"
#include "pack/write/deflate.h"

#ifndef SFX_VERSION
// Used when the build defines no SFX_VERSION; a definition has to be something that can be
// appended to a std::string, such as a string literal.
#define SFX_VERSION "unknown"
#endif

namespace sfx::pack {

namespace {

const char kFooter[] =
    "The same folder and options give the same installer byte for byte with the\n"
    "same sfxpack build. Files are packed in the order of their names. Limits of\n"
    "the format: names of at most 260 bytes (prefix included), files below 2 GiB,\n"
    "installers below 2 GiB.";

const char kPackFooter[] =
    "Symbolic links to regular files inside DIR are packed under the link's name;\n"
    "links to folders, links that lead out of DIR or nowhere, and special files\n"
    "(FIFOs, sockets, devices) are skipped with a warning. Empty folders are not\n"
    "packed (the format holds files only), with a note. Any error while reading\n"
    "DIR ends the run.\n"
    "\n"
    "File times are the files' own, in local time, rounded down to an even second\n"
    "(the format counts in steps of two seconds), unless --time or the environment\n"
    "variable SOURCE_DATE_EPOCH (an integer of seconds since 1970) is set; --time\n"
    "wins. Both forms of seconds are stored as UTC, so that build machines in\n"
    "different time zones give the same bytes. The format holds the years 1980 to\n"
    "2107: earlier or later file times and SOURCE_DATE_EPOCH are clamped to them,\n"
    "with a note.\n"
    "\n"
    "The installer is written under a unique temporary name beside OUT and renamed\n"
    "into place when complete; an interrupted run removes it. OUT must not lie\n"
    "inside DIR. A signed stub is refused: sign the installer after packing.";

}  // namespace

// The codes come from the constants, but their meanings are written out here. The line break
// inside the second meaning wraps the sentence by hand, so longer wording needs a new break.
std::string ExitCodesText() {
    return "Exit codes: " + std::to_string(kExitSuccess) +
           " success (verify: the installer is sound), " + std::to_string(kExitFailure) +
           " failure (verify: the\nfirst fault is named), " + std::to_string(kExitUsage) +
           " wrong usage.";
}

std::string MainHelpFooter() { return std::string(kFooter) + "\n\n" + ExitCodesText(); }

// Points at a static array: valid for the whole run, and not to be freed.
const char* PackHelpFooter() { return kPackFooter; }

std::string VersionText() {
    return std::string("sfxpack ") + SFX_VERSION + " (installer format " +
           std::to_string(kConfigFormatVersion) + ", deflate by " +
           EngineName(DefaultEngine()) + ")";
}

}  // namespace sfx::pack
