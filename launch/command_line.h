// Building the setup program's command line. Portable.
#pragma once

#include <cstddef>

namespace sfx {

// The command line buffer: RunAndWait hands CreateProcessA a 260-byte copy.
constexpr size_t kSetupCommandLineSize = 260;

// Why a command line was not built (Windows error codes, so that message 4
// can show them).
constexpr unsigned long kSetupLineBuilt = 0;
constexpr unsigned long kSetupLineTooLong = 111;        // ERROR_BUFFER_OVERFLOW
constexpr unsigned long kSetupLineBatchOperator = 160;  // ERROR_BAD_ARGUMENTS

// What the configured program is, by the extension of its name.
enum class SetupProgramKind {
    Program,  // anything else: started directly
    Batch,    // .bat or .cmd: Windows starts it through cmd.exe
    Package,  // .msi: started through msiexec /i
};
SetupProgramKind SetupProgramKindOf(const char* setupCommand);

// Builds, in order: the program path in double quotes (workDir followed by
// the configured command up to its first blank), or for a package msiexec
// in quotes, " /i " and that path in quotes; a blank and each of the stub's
// own arguments from argv[1] on, except those that begin with "-p", each
// unchanged unless it is empty or holds a blank, a tab or a double quote:
// such an argument is quoted so that the C runtime's splitter reads it back
// whole; the configured command from its first blank on; and " -sms" when
// the upper-cased configured command contains "SETUP".
// A batch file's arguments are read by cmd.exe, which acts on & | < > ^ %
// and ! even inside quotes: an argument holding one of them (or a control
// character) is refused, one holding cmd's separators , ; = ( ) is quoted.
// Returns kSetupLineBuilt, or with out empty kSetupLineTooLong when the whole
// does not fit outSize bytes with its terminator (a cut command line would
// start something else) or kSetupLineBatchOperator.
unsigned long BuildSetupCommandLine(const char* workDir, const char* setupCommand, int argc,
                                    const char* const* argv, char* out, size_t outSize,
                                    const char* msiexecPath = "msiexec.exe");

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
