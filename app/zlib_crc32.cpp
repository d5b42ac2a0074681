// zlib's crc32 for the stub, on the reader's own CRC-32. zlib's inflate
// refers to crc32 only for gzip headers, which the stub's raw streams never
// have; without this, the static link would pull in zlib's tables (about
// 8 KB of the stub). Linked into sfxstub.exe alone: the tests and the packer
// keep zlib's own.
#include <zlib.h>

#include "zip/crc32.h"

extern "C" uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
    if (buf == Z_NULL) return 0;
    return sfx::Crc32Update(static_cast<uint32_t>(crc), buf, len);
}
