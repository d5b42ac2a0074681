// Building the setup program's command line. Portable.
#pragma once

#include <cstddef>

namespace sfx {

// Placeholder until the launch is built.
bool BuildSetupCommandLine(const char* workDir, const char* setupCommand, int argc,
                           const char* const* argv, char* out, size_t outSize);

}  // namespace sfx
