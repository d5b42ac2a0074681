#include "support/fake_stub.h"

#include <cstring>

#include "format/config_block.h"
#include "format/le32.h"

namespace sfx::test {

std::vector<uint8_t> MakeFakeStub() {
    constexpr size_t kRaw = 0x200;  // file offset of the resource section
    constexpr uint32_t kRva = 0x1000;
    std::vector<uint8_t> image(kRaw + 0x400, 0);
    uint8_t* p = image.data();
    p[0] = 'M';
    p[1] = 'Z';
    WriteLE32(p + 0x3C, 0x40);
    std::memcpy(p + 0x40, "PE\0\0", 4);
    uint8_t* coff = p + 0x44;
    WriteLE16(coff + 0, 0x8664);   // x86-64
    WriteLE16(coff + 2, 1);        // one section
    WriteLE16(coff + 16, 240);     // optional header size
    WriteLE16(coff + 18, 0x0022);  // executable, large address aware
    uint8_t* opt = coff + 20;
    WriteLE16(opt + 0, 0x20B);     // PE32+
    WriteLE32(opt + 108, 16);      // data directories
    WriteLE32(opt + 128, kRva);    // resource directory
    WriteLE32(opt + 132, 550);
    uint8_t* section = opt + 240;
    std::memcpy(section, ".rsrc", 5);
    WriteLE32(section + 8, 550);   // virtual size
    WriteLE32(section + 12, kRva);
    WriteLE32(section + 16, 0x400);
    WriteLE32(section + 20, kRaw);
    WriteLE32(section + 36, 0x40000040);

    uint8_t* rsrc = p + kRaw;
    WriteLE16(rsrc + 14, 1);  // root: one id entry
    WriteLE32(rsrc + 16, kConfigResourceType);
    WriteLE32(rsrc + 20, 0x80000000u | 24);
    WriteLE16(rsrc + 24 + 12, 1);  // type directory: one named entry
    WriteLE32(rsrc + 24 + 16, 0x80000000u | 104);
    WriteLE32(rsrc + 24 + 20, 0x80000000u | 64);
    WriteLE16(rsrc + 64 + 14, 1);  // name directory: one language
    WriteLE32(rsrc + 64 + 16, 1043);
    WriteLE32(rsrc + 64 + 20, 88);
    WriteLE32(rsrc + 88, kRva + 128);  // data entry
    WriteLE32(rsrc + 92, static_cast<uint32_t>(kConfigResourceSize));
    const char name[] = "MYRESOURCE";
    WriteLE16(rsrc + 104, 10);
    for (int i = 0; i < 10; ++i) WriteLE16(rsrc + 106 + 2 * i, static_cast<uint16_t>(name[i]));
    static_assert(kRaw + 128 == kFakeStubBlockOffset, "the data entry points at the block");
    return image;
}

}  // namespace sfx::test
