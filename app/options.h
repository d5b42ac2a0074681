// The stub's own command-line options: -p<password>, -s..., -f2<log path>.
// Portable.
#pragma once

#include <cstddef>

namespace sfx {

// Values are UTF-8 (win32/wide_path.h) and limited in characters: 39 for the
// password, 259 for the log path; the buffers hold four bytes for each.
constexpr size_t kCommandLinePasswordLength = 39;
constexpr size_t kLogFilePathLength = 259;
constexpr size_t kCommandLinePasswordSize = 4 * kCommandLinePasswordLength + 1;
constexpr size_t kLogFilePathSize = 4 * kLogFilePathLength + 1;

struct StubOptions {
    bool SilentMode = false;
    char CommandLinePassword[kCommandLinePasswordSize] = {};
    // Set when the last -p value did not fit its 39 characters. Such a value
    // can equal no configured password, so the password gate fails with it;
    // cutting it instead would let a longer, wrong password pass.
    bool CommandLinePasswordTooLong = false;
    char LogFilePath[kLogFilePathSize] = {};
    // Set when the last -f2 value did not fit its 259 characters; the log then
    // goes to its default place rather than to a cut path.
    bool LogFilePathTooLong = false;
};

// Reads argv[1] to argv[argc - 1] (UTF-8). Each argument gets three independent,
// case-sensitive tests on its first characters: "-p", "-s" and "-f2". A later
// -p or -f2 replaces an earlier one. Other arguments are ignored here.
void ParseOptions(int argc, const char* const* argv, StubOptions* options);

}  // namespace sfx
