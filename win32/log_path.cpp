#include "win32/log_path.h"

#include <cstddef>
#include <cstring>

namespace sfx {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameUpper(const char* name, size_t length, const char* device) {
    if (std::strlen(device) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (Upper(name[i]) != device[i]) return false;
    }
    return true;
}

// The level's name up to its first dot, without trailing blanks.
bool IsDeviceName(const char* level, size_t length) {
    size_t stem = 0;
    while (stem < length && level[stem] != '.') ++stem;
    while (stem > 0 && level[stem - 1] == ' ') --stem;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (SameUpper(level, stem, device)) return true;
    }
    return stem == 4 && (SameUpper(level, 3, "COM") || SameUpper(level, 3, "LPT")) &&
           level[3] >= '0' && level[3] <= '9';
}

}  // namespace

bool IsRefusedLogPath(const char* path) {
    if (std::strchr(path, '/') != nullptr) return true;
    if (std::strncmp(path, "\\\\.\\", 4) == 0 || std::strncmp(path, "\\\\?\\", 4) == 0) {
        return true;
    }
    const char* colon = std::strchr(path, ':');
    if (colon != nullptr && (colon != path + 1 || std::strchr(colon + 1, ':') != nullptr)) {
        return true;
    }
    const char* level = path;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (IsDeviceName(level, static_cast<size_t>(p - level))) return true;
            if (*p == '\0') return false;
            level = p + 1;
        }
    }
}

}  // namespace sfx
