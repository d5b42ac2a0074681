// A minimal PE32+ image whose only section holds a resource directory with
// the 422-byte all-zero configuration block placeholder (type 1024, name
// "MYRESOURCE", one language), as the real stub carries it. Free of gtest, so
// that the fuzz targets can build on it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx::test {

// File offset of the placeholder block in the image.
constexpr size_t kFakeStubBlockOffset = 0x200 + 128;

std::vector<uint8_t> MakeFakeStub();

}  // namespace sfx::test
