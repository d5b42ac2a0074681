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

// Splits a command line built above into the program path (without its
// quotes) and what follows it, for starting the program through the shell.
// Returns false when the line does not begin with a quoted path that fits
// programSize bytes.
bool SplitSetupCommandLine(const char* commandLine, char* program, size_t programSize,
                           const char** parameters);

// True when a failed direct start should be retried through the shell: the
// program needs elevation (740, ERROR_ELEVATION_REQUIRED) or is no program
// but a document such as an .msi package (193, ERROR_BAD_EXE_FORMAT).
bool StartThroughShell(unsigned long createProcessError);

}  // namespace sfx
