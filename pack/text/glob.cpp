/*
 * Matches names and paths against glob patterns by recursive backtracking, and uses this to find
 * the first pattern that excludes an item.
 */
#include "pack/text/glob.h"

namespace sfx::pack {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool GlobMatches(const char* p, const char* t) {
    for (; *p != '\0'; ++p, ++t) {
        if (*p == '*') {
            const bool acrossParts = p[1] == '*';
            const char* rest = acrossParts ? p + 2 : p + 1;
            for (;; ++t) {
                if (GlobMatches(rest, t)) return true;
                if (*t == '\0' || (*t == '/' && !acrossParts)) return false;
            }
        }
        if (*t == '\0' || (*p == '?' ? *t == '/' : Lower(*p) != Lower(*t))) return false;
    }
    return *t == '\0';
}

bool IsExcluded(const std::vector<std::string>& patterns, const std::vector<std::string>& parts,
                bool isFolder, size_t* which) {
    if (patterns.empty() || parts.empty()) return false;
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    for (size_t i = 0; i < patterns.size(); ++i) {
        std::string p = patterns[i];
        const bool foldersOnly = !p.empty() && p.back() == '/';
        if (foldersOnly) {
            if (!isFolder) continue;
            p.pop_back();
        }
        // Decided after the trailing slash is gone but before a leading one is, so "/bin" is
        // matched against the whole path and finds only a top-level bin.
        const bool whole = p.find('/') != std::string::npos;
        if (!p.empty() && p[0] == '/') p.erase(0, 1);
        if (GlobMatches(p.c_str(), whole ? path.c_str() : parts.back().c_str())) {
            if (which != nullptr) *which = i;
            return true;
        }
    }
    return false;
}

}  // namespace sfx::pack
