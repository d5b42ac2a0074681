// zlib's adler32 for the stub, short. zlib's inflate refers to it only for
// zlib-wrapped streams, which the stub's raw ones never are; without this,
// the static link would pull in zlib's unrolled version (about 1.9 KB of the
// stub). Linked into sfxstub.exe alone: the tests and the packer keep
// zlib's own.
#include <zlib.h>

#include <cstdint>

extern "C" uLong ZEXPORT adler32(uLong adler, const Bytef* buf, uInt len) {
    if (buf == Z_NULL) return 1;
    constexpr uint32_t kBase = 65521;
    uint32_t a = static_cast<uint32_t>(adler) & 0xFFFF;
    uint32_t b = static_cast<uint32_t>(adler) >> 16;
    while (len > 0) {
        // 5552 bytes keep b below 2^32 before it is reduced.
        uInt n = len < 5552 ? len : 5552;
        len -= n;
        while (n-- > 0) {
            a += *buf++;
            b += a;
        }
        a %= kBase;
        b %= kBase;
    }
    return (b << 16) | a;
}
