// The depfile of a pack: the Make rule that names the installer and every
// input it was made from (files, the folders they were found in, the stub,
// the icon), as Make and Ninja read it, so that a build packs again when any
// of them changes, or a file is added to or removed from a folder.
#pragma once

#include <string>
#include <vector>

namespace sfx::pack {

// One path as a word of a Make rule: blanks and '#' escaped with a backslash
// (and the backslashes in front of them doubled), '$' doubled.
std::string DepfileWord(const std::string& path);

// "OUTPUT: INPUT ...", one input a line, then an empty rule for each input,
// so that Make does not stop at an input that has since been removed.
std::string DepfileText(const std::string& output, const std::vector<std::string>& inputs);

// Writes DepfileText to path. A path with a line break cannot be written
// into a depfile and is refused. *error names path and the system's reason.
bool WriteDepfile(const std::string& path, const std::string& output,
                  const std::vector<std::string>& inputs, std::string* error);

}  // namespace sfx::pack
