/*
 * Judges a log path by its text alone, first by characters and prefixes, then level by level for
 * device names.
 */
#include "win32/log_path.h"

#include <cstddef>
#include <cstring>

#include "format/safe_name.h"

namespace sfx {

bool IsRefusedLogPath(const char* path) {
    if (std::strchr(path, '/') != nullptr) return true;
    if (std::strncmp(path, "\\\\.\\", 4) == 0 || std::strncmp(path, "\\\\?\\", 4) == 0) {
        return true;
    }
    const char* colon = std::strchr(path, ':');
    // C:\a.log passes; C:a.log and a.log:s do not.
    if (colon != nullptr &&
        (colon != path + 1 || colon[1] != '\\' || std::strchr(colon + 1, ':') != nullptr)) {
        return true;
    }
    const char* level = path;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '\0') {
            // Tested before the terminator ends the loop, so the last level is checked too.
            if (IsReservedDeviceName(level, static_cast<size_t>(p - level))) return true;
            if (*p == '\0') return false;
            level = p + 1;
        }
    }
}

}  // namespace sfx
