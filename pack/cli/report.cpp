/*
 * Prints failure messages and words sizes and counts for the commands.
 */
#include "pack/cli/report.h"

#include <cstdio>

#include "pack/cli/exit_codes.h"

namespace sfx::pack {

int Fail(const std::string& message) {
    std::fprintf(stderr, "sfxpack: %s\n", message.c_str());
    return kExitFailure;
}

// Decimal megabytes: 1500000 bytes give "1.5 MB", 40000 give "0.0 MB".
std::string Megabytes(uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buf;
}

std::string Count(uint64_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

}  // namespace sfx::pack
