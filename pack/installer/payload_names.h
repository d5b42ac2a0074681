// Checks of the payload's names against the settings: what packs, but would
// not work as meant on Windows.
#pragma once

#include <string>
#include <vector>

#include "pack/installer/settings.h"

namespace sfx::pack {

// Warnings about settings and names that pack but would not work as meant on
// Windows: a setup command whose program is not among names (relative names
// in the installer's code page, below the path prefix), and names that differ
// only in letter case.
std::vector<std::string> CheckPayloadNames(const InstallerSettings& settings,
                                           const std::vector<std::string>& relativeNames);

}  // namespace sfx::pack
