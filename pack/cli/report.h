// What sfxpack prints: failures on stderr, sizes and counts in words.
#pragma once

#include <cstdint>
#include <string>

namespace sfx::pack {

// Prints "sfxpack: MESSAGE" on stderr and returns kExitFailure.
int Fail(const std::string& message);
// "1.5 MB"; "3 files".
std::string Megabytes(uint64_t bytes);
std::string Count(uint64_t n, const char* thing);

}  // namespace sfx::pack
