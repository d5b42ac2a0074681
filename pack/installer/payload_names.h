// Checks of the payload's names against the settings: what packs, but would
// not work as meant on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pack/installer/settings.h"

namespace sfx::pack {

// The longest name (below the path prefix, as UTF-8) and folder part of it
// (with its closing backslash) that fit below a typical user's working
// folder, C:\Users\<20 characters>\AppData\Local\Temp\~EXB0000\ (58 bytes),
// within 259 bytes; the folder also holds a temporary file of 12 bytes.
constexpr size_t kMaxTypicalNameBytes = 259 - 58;
constexpr size_t kMaxTypicalFolderBytes = 259 - 58 - 12;

// Warnings about settings and names that pack but would not work as meant on
// Windows: a setup command whose program is not among names (relative names
// in the installer's code page, below the path prefix; Windows adds ".exe"
// to a program without an extension), one whose blank cuts the name of a
// packed file in two, names that differ only in letter case, and names too
// long for a typical working folder.
std::vector<std::string> CheckPayloadNames(const InstallerSettings& settings,
                                           const std::vector<std::string>& relativeNames);

}  // namespace sfx::pack
