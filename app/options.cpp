#include "app/options.h"

#include <cstring>

namespace sfx {

namespace {

// Copies value into buffer when it fits (with its terminator); otherwise
// empties the buffer and reports that it did not fit.
bool CopyOptionValue(const char* value, char* buffer, size_t size) {
    const size_t length = std::strlen(value);
    if (length >= size) {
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
                arg + 2, options->CommandLinePassword, kCommandLinePasswordSize);
        }
        if (std::strncmp(arg, "-s", 2) == 0) {
            options->SilentMode = true;
        }
        if (std::strncmp(arg, "-f2", 3) == 0) {
            options->LogFilePathTooLong =
                !CopyOptionValue(arg + 3, options->LogFilePath, kLogFilePathSize);
        }
    }
}

}  // namespace sfx
