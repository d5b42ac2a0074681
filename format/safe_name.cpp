/*
 * Judges path names byte by byte, without changing them or asking the file system.
 * IsSafeRelativePath walks a path once and tests each part when its end comes up.
 * IsReservedDeviceName takes a single part, cuts it down to its base name and compares that with
 * the device words.
 */
#include "format/safe_name.h"

namespace sfx {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares name[0, length) with an upper-case word, ignoring ASCII case.
bool EqualsWord(const char* name, size_t length, const char* word) {
    // Equal only when both end together: "CONS" meets the end of "CON" at index 3, and "CO" leaves
    // its N over.
    size_t i = 0;
    for (; i < length; ++i) {
        if (word[i] == '\0' || UpperAscii(name[i]) != word[i]) return false;
    }
    return word[i] == '\0';
}

// A digit after COM or LPT: 0 to 9, or a superscript 1, 2 or 3 in code page 1252.
bool IsPortDigit(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || u == 0xB9 || u == 0xB2 || u == 0xB3;
}

}  // namespace

bool IsSafeRelativePath(const char* path) {
    if (IsSeparator(path[0])) return false;
    const char* part = path;  // start of the current part
    for (const char* p = path;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0 || IsSeparator(*p)) {
            // The end of the string closes a part too, which catches "a\..", while "..." is three
            // bytes long and passes.
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (c == 0) return true;
            part = p + 1;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == ':') return false;
    }
}

bool IsReservedDeviceName(const char* name, size_t length) {
    // The cut is at the first dot, then blanks before it go: "con .txt" falls from 4 to 3.
    size_t base = 0;
    while (base < length && name[base] != '.') ++base;
    while (base > 0 && name[base - 1] == ' ') --base;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (EqualsWord(name, base, device)) return true;
    }
    if (base == 4 && IsPortDigit(name[3])) {
        return EqualsWord(name, 3, "COM") || EqualsWord(name, 3, "LPT");
    }
    return false;
}

}  // namespace sfx
