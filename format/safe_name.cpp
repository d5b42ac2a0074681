#include "format/safe_name.h"

namespace sfx {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsSafeRelativePath(const char* path) {
    if (IsSeparator(path[0])) return false;
    const char* part = path;  // start of the current part
    for (const char* p = path;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0 || IsSeparator(*p)) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (c == 0) return true;
            part = p + 1;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == ':') return false;
    }
}

}  // namespace sfx
