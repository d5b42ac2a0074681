// The texts of sfxpack's help beside the options' own descriptions (which
// are given once, where each option is declared).
#pragma once

#include <string>

namespace sfx::pack {

// The footer of sfxpack's help, with the exit codes.
std::string MainHelpFooter();
// The footer of the pack command's help.
const char* PackHelpFooter();
// "sfxpack 1.0.0 (installer format 6, deflate by ...)".
std::string VersionText();

}  // namespace sfx::pack
