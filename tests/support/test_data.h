// Deterministic test content, the same for the same seed: text-like bytes
// that compress well, bytes that do not compress, and a mix of runs of both
// kinds (so that deflate produces every kind of block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx::test {

using Bytes = std::vector<uint8_t>;

Bytes TextContent(size_t size, uint32_t seed);
Bytes RandomContent(size_t size, uint32_t seed);
std::string MixedData(size_t size, uint32_t seed = 1);

// RandomContent as a string.
std::string NoiseBytes(size_t size, uint32_t seed);

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// text with a to z upper-cased, every other byte as it was.
std::string UpperAscii(std::string text);

}  // namespace sfx::test
