// Glob patterns that leave files and folders out of a pack.
#pragma once

#include <string>
#include <vector>

namespace sfx::pack {

// Whether a glob pattern matches text: * matches any run of characters
// within a part (no slash), ** any run across parts, ? one character other
// than a slash.
bool GlobMatches(const char* pattern, const char* text);

// Whether an item (its parts below the folder) is excluded by a pattern: a
// pattern without a slash is matched against the item's own name, one with
// a slash against the whole path below the folder (slashes between the
// parts; a leading slash anchors nothing more).
bool IsExcluded(const std::vector<std::string>& patterns, const std::vector<std::string>& parts);

}  // namespace sfx::pack
