#include "zip/zip_name.h"

#include "format/safe_name.h"
#include "zip/zip_reader.h"

namespace sfx {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares name[0, length) with an upper-case word, ignoring ASCII case.
bool EqualsWord(const char* name, size_t length, const char* word) {
    size_t i = 0;
    for (; i < length; ++i) {
        if (word[i] == '\0' || UpperAscii(name[i]) != word[i]) return false;
    }
    return word[i] == '\0';
}

// Windows maps these names to devices in every directory, also with an
// extension ("nul.txt") and with blanks before the dot ("con .txt").
bool IsDeviceName(const char* name, size_t length) {
    size_t base = 0;
    while (base < length && name[base] != '.') ++base;
    while (base > 0 && name[base - 1] == ' ') --base;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (EqualsWord(name, base, device)) return true;
    }
    if (base == 4 && name[3] >= '1' && name[3] <= '9') {
        return EqualsWord(name, 3, "COM") || EqualsWord(name, 3, "LPT");
    }
    return false;
}

}  // namespace

bool IsPlainMemberName(const char* name, size_t length) {
    if (length == 0 || length > kZipMaxNameLength) return false;
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == '\0' || name[i] == '/' || name[i] == '\\') return false;
    }
    // No zero byte inside, so a copy with a terminator is the whole name.
    char copy[kZipMaxNameLength + 1];
    for (size_t i = 0; i < length; ++i) copy[i] = name[i];
    copy[length] = '\0';
    return IsSafeRelativePath(copy) && !IsDeviceName(name, length);
}

}  // namespace sfx
