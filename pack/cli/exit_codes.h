// sfxpack's exit codes, and their description for the help text.
#pragma once

#include <string>

namespace sfx::pack {

constexpr int kExitSuccess = 0;  // done; verify: the installer is sound
constexpr int kExitFailure = 1;  // failed, the reason on stderr; verify: the first fault
constexpr int kExitUsage = 2;    // the command line is wrong

// "Exit codes: 0 success (...), 1 failure (...), 2 wrong usage."
std::string ExitCodesText();

}  // namespace sfx::pack
