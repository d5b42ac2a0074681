#include "format/name_code_page.h"

#include "format/le32.h"

namespace sfx {

namespace {

// CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP: the system's choice, not one.
constexpr uint32_t kFirstCodePage = 4;
constexpr uint32_t kLastCodePage = 65535;

}  // namespace

bool ParseNameCodePage(const uint8_t* data, size_t size, uint32_t* codePage) {
    if (data == nullptr || size != kNameCodePageResourceSize) return false;
    const uint32_t value = ReadLE32u(data);
    if (value < kFirstCodePage || value > kLastCodePage) return false;
    *codePage = value;
    return true;
}

void EncodeNameCodePage(uint32_t codePage, uint8_t* out) {
    WriteLE32(out, codePage);
}

}  // namespace sfx
