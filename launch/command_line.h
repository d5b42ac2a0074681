// Building the setup program's command line. Portable.
#pragma once

#include <cstddef>

namespace sfx {

// The command line buffer: RunAndWait hands CreateProcessA a 260-byte copy.
constexpr size_t kSetupCommandLineSize = 260;

// Builds, in order: the program path in double quotes (workDir followed by
// the configured command up to its first blank); a blank and each of the
// stub's own arguments from argv[1] on, except those that begin with "-p",
// each unchanged unless it holds a blank, a tab or a double quote: such an
// argument is quoted so that the C runtime's splitter reads it back whole; the configured command from its first blank on; and " -sms"
// when the upper-cased configured command contains "SETUP".
// Returns false, with out empty, when the whole does not fit outSize bytes
// with its terminator: a cut command line would start something else.
bool BuildSetupCommandLine(const char* workDir, const char* setupCommand, int argc,
                           const char* const* argv, char* out, size_t outSize);

}  // namespace sfx
