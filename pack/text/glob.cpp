#include "pack/text/glob.h"

namespace sfx::pack {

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
        if (*t == '\0' || (*p == '?' ? *t == '/' : *p != *t)) return false;
    }
    return *t == '\0';
}

bool IsExcluded(const std::vector<std::string>& patterns, const std::vector<std::string>& parts) {
    if (patterns.empty() || parts.empty()) return false;
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    for (const std::string& pattern : patterns) {
        const bool whole = pattern.find('/') != std::string::npos;
        const std::string p = !pattern.empty() && pattern[0] == '/' ? pattern.substr(1) : pattern;
        if (GlobMatches(p.c_str(), whole ? path.c_str() : parts.back().c_str())) return true;
    }
    return false;
}

}  // namespace sfx::pack
