#include "launch/command_line.h"

namespace sfx {

bool BuildSetupCommandLine(const char*, const char*, int, const char* const*, char* out,
                           size_t outSize) {
    if (outSize > 0) out[0] = '\0';
    return false;
}

}  // namespace sfx
