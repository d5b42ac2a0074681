// The code page of the names and the configuration block's texts, when the
// packer was told one: a resource of type 1024 named "CODEPAGE" (language
// neutral), 4 bytes, the code page's number little-endian. An installer
// without it has its names in the ANSI code page of the system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr char kNameCodePageResourceName[] = "CODEPAGE";
constexpr size_t kNameCodePageResourceSize = 4;

// The number from the resource's bytes. False for any other size and for a
// number that names no code page: 0 to 3 stand for the system's and the
// thread's code pages, and numbers above 65535 name none.
bool ParseNameCodePage(const uint8_t* data, size_t size, uint32_t* codePage);

// The resource's 4 bytes for codePage.
void EncodeNameCodePage(uint32_t codePage, uint8_t* out);

}  // namespace sfx
