// The stub an installer is made from, and how much of an installer's stub
// part the packer reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

// The most of an installer's stub part that list and verify read to find
// its resources, and the largest stub the packer takes (the stub as built
// is some 60 KiB).
constexpr int64_t kMaxStubImageSize = int64_t{64} << 20;
constexpr int64_t kMaxStubFileSize = kMaxStubImageSize;

// Reads the stub at path and checks that its configuration block is still the
// all-zero placeholder.
bool LoadStub(const std::string& path, std::vector<uint8_t>* stub, std::string* error);

}  // namespace sfx::pack
