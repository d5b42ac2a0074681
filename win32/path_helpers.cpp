#include "win32/path_helpers.h"

#include <cstring>

#include "win32/wide_path.h"

namespace sfx {

namespace {

// The character after p, never past the terminator (a lead byte followed by
// the terminator counts as one character).
const char* NextChar(UINT codePage, const char* p) {
    if (*p == '\0') return p;
    const char* next = CharNextExA(static_cast<WORD>(codePage), p, 0);
    if (next <= p || (next > p + 1 && p[1] == '\0')) return p + 1;
    return next;
}

// A character matches c only when it is a single-byte one with that byte; a
// double-byte character never does, whatever its second byte.
bool Matches(UINT codePage, const char* p, char c) {
    return *p == c && !IsDBCSLeadByteEx(codePage, static_cast<BYTE>(*p));
}

// The first byte of the last character of a non-empty string.
char* LastChar(UINT codePage, char* text) {
    char* p = text;
    for (;;) {
        char* next = const_cast<char*>(NextChar(codePage, p));
        if (*next == '\0') return p;
        p = next;
    }
}

const char* LastChar(UINT codePage, const char* text) {
    return LastChar(codePage, const_cast<char*>(text));
}

}  // namespace

void SplitPathCp(UINT codePage, const char* path, char* dir, char* name, char separator) {
    const size_t length = std::strlen(path);
    if (length == 0) {
        dir[0] = '\0';
        name[0] = '\0';
        return;
    }
    // Walk back from the last character. Reaching the first character ends
    // the search before that character is looked at, unless it is also the
    // last one.
    const char* p = LastChar(codePage, path);
    for (;;) {
        if (Matches(codePage, p, separator)) {
            const size_t dirLength = static_cast<size_t>(p - path) + 1;
            std::memcpy(dir, path, dirLength);
            dir[dirLength] = '\0';
            std::memcpy(name, path + dirLength, length - dirLength + 1);
            return;
        }
        if (p == path) break;
        const char* previous = CharPrevExA(static_cast<WORD>(codePage), path, p, 0);
        if (previous >= p || previous <= path) break;
        p = previous;
    }
    dir[0] = '\0';
    std::memcpy(name, path, length + 1);
}

int32_t FindNthCharCp(UINT codePage, const char* text, char c, int32_t n) {
    if (n <= 0) return 0;
    int32_t count = 0;
    for (const char* p = text; *p != '\0'; p = NextChar(codePage, p)) {
        if (Matches(codePage, p, c) && ++count == n) return static_cast<int32_t>(p - text);
    }
    return 0;
}

void AppendBackslashCp(UINT codePage, char* text) {
    if (text[0] == '\0') return;
    if (Matches(codePage, LastChar(codePage, text), '\\')) return;
    const size_t length = std::strlen(text);
    text[length] = '\\';
    text[length + 1] = '\0';
}

void RemoveBackslashCp(UINT codePage, char* text) {
    if (text[0] == '\0') return;
    char* last = LastChar(codePage, text);
    if (Matches(codePage, last, '\\')) *last = '\0';
}

bool EndsWithCharCp(UINT codePage, const char* text, char c) {
    if (text[0] == '\0') return false;
    return Matches(codePage, LastChar(codePage, text), c);
}

// The stub's own paths are UTF-8, walked byte by byte, by the same rules as
// the code page forms above.
void SplitPath(const char* path, char* dir, char* name, char separator) {
    const size_t length = std::strlen(path);
    // The first character is looked at only when it is the only one.
    size_t cut = 0;
    for (size_t i = length; i-- > (length == 1 ? 0 : 1);) {
        if (path[i] == separator) {
            cut = i + 1;
            break;
        }
    }
    std::memcpy(dir, path, cut);
    dir[cut] = '\0';
    std::memcpy(name, path + cut, length - cut + 1);
}

int32_t FindNthChar(const char* text, char c, int32_t n) {
    if (n <= 0) return 0;
    int32_t count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == c && ++count == n) return static_cast<int32_t>(p - text);
    }
    return 0;
}

bool EndsWithChar(const char* text, char c) {
    const size_t length = std::strlen(text);
    return length > 0 && text[length - 1] == c;
}

void AppendBackslash(char* text) {
    if (text[0] == '\0' || EndsWithChar(text, '\\')) return;
    const size_t length = std::strlen(text);
    text[length] = '\\';
    text[length + 1] = '\0';
}

void RemoveBackslash(char* text) {
    if (EndsWithChar(text, '\\')) text[std::strlen(text) - 1] = '\0';
}

bool IsReparsePoint(const char* path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).get());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace sfx
