// Glob patterns that leave files and folders out of a pack.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sfx::pack {

// Whether a glob pattern matches text: * matches any run of characters
// within a part (no slash), ** any run across parts, ? one character other
// than a slash. Letters match in either case (ASCII), as Windows compares
// names.
bool GlobMatches(const char* pattern, const char* text);

// Whether an item (its parts below the folder) is excluded by one of the
// patterns, and by which (*which, its index). A pattern ending in a slash
// matches folders only ("bin/": every folder named bin), and the slash is
// no part of it; after that, a pattern without a slash is matched against
// the item's own name, one with a slash against the whole path below the
// folder (slashes between the parts; a leading slash anchors nothing more).
bool IsExcluded(const std::vector<std::string>& patterns, const std::vector<std::string>& parts,
                bool isFolder, size_t* which = nullptr);

}  // namespace sfx::pack
