#include "app/options.h"

#include <cstring>

namespace sfx {

namespace {

// Copies value into buffer when it has at most maxLength characters (a
// UTF-8 byte that continues a character does not count); otherwise empties
// the buffer and reports that it did not fit. The buffer holds four bytes
// for each character.
bool CopyOptionValue(const char* value, char* buffer, size_t maxLength) {
    const size_t length = std::strlen(value);
    size_t characters = 0;
    for (size_t i = 0; i < length; ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) ++characters;
    }
    if (characters > maxLength || length >= 4 * maxLength + 1) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, value, length + 1);
    return true;
}

}  // namespace

void ParseOptions(int argc, const char* const* argv, StubOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "-p", 2) == 0) {
            options->CommandLinePasswordTooLong = !CopyOptionValue(
                arg + 2, options->CommandLinePassword, kCommandLinePasswordLength);
        }
        if (std::strncmp(arg, "-s", 2) == 0) {
            options->SilentMode = true;
        }
        if (std::strncmp(arg, "-f2", 3) == 0) {
            options->LogFilePathTooLong =
                !CopyOptionValue(arg + 3, options->LogFilePath, kLogFilePathLength);
        }
    }
}

}  // namespace sfx
