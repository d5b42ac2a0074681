/*
 * Splits, searches and trims null-terminated paths one byte at a time, editing in place or writing
 * to buffers that the caller must have made large enough.
 */
#include "workarea/path_helpers.h"

#include <cstring>

namespace sfx {

// Byte-wise placeholder versions; the multi-byte aware ones replace them.
void SplitPath(const char* path, char* dir, char* name, char separator) {
    const size_t length = std::strlen(path);
    size_t i = length;
    // Searches from the end, so "A\B" gives "A\" and "B", while "A\" gives "A\" and an empty name.
    while (i > 1) {
        --i;
        if (path[i] == separator) {
            std::memcpy(dir, path, i + 1);
            dir[i + 1] = '\0';
            std::strcpy(name, path + i + 1);
            return;
        }
    }
    if (length == 1 && path[0] == separator) {
        dir[0] = separator;
        dir[1] = '\0';
        name[0] = '\0';
        return;
    }
    dir[0] = '\0';
    std::strcpy(name, path);
}

// Counts n from 1: in "A\B\" the second backslash gives index 3. Returns 0 when there is no nth
// match or n is below 1.
int32_t FindNthChar(const char* text, char c, int32_t n) {
    if (n <= 0) return 0;
    int32_t count = 0;
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] == c && ++count == n) return i;
    }
    return 0;
}

// The buffer needs one spare byte; an empty text stays empty.
void AppendBackslash(char* text) {
    const size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] == '\\') return;
    text[length] = '\\';
    text[length + 1] = '\0';
}

void RemoveBackslash(char* text) {
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\\') text[length - 1] = '\0';
}

int EndsWithChar(const char* text, char c) {
    const size_t length = std::strlen(text);
    return length > 0 && text[length - 1] == c ? 1 : 0;
}

}  // namespace sfx
