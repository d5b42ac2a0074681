// .ico files made in memory for the identity tests: 32-bit BMP images of
// any size and a PNG image, each a solid colour, so that a test can tell the
// images apart after Windows has loaded them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/le32.h"
#include "zip/crc32.h"

namespace sfx::test {

struct TestIconImage {
    int size = 0;       // pixels a side
    bool png = false;
    uint32_t bgra = 0;  // the colour of every pixel
};

inline void AppendBE32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

inline void AppendChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    AppendBE32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out->insert(out->end(), typed.begin(), typed.end());
    AppendBE32(out, Crc32Update(0, typed.data(), typed.size()));
}

// A PNG of size x size RGBA pixels, its zlib stream made of stored blocks.
inline std::vector<uint8_t> SolidPng(int size, uint32_t bgra) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < size; ++x) {
            raw.push_back(static_cast<uint8_t>(bgra >> 16));
            raw.push_back(static_cast<uint8_t>(bgra >> 8));
            raw.push_back(static_cast<uint8_t>(bgra));
            raw.push_back(static_cast<uint8_t>(bgra >> 24));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size();) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    AppendBE32(&z, (b << 16) | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    AppendBE32(&header, static_cast<uint32_t>(size));
    AppendBE32(&header, static_cast<uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    AppendChunk(&png, "IHDR", header);
    AppendChunk(&png, "IDAT", z);
    AppendChunk(&png, "IEND", {});
    return png;
}

// A 32-bit DIB as icons hold it: the header with the doubled height, the
// pixels bottom up, then an all-zero (opaque) mask.
inline std::vector<uint8_t> SolidDib(int size, uint32_t bgra) {
    const size_t maskRow = static_cast<size_t>((size + 31) / 32 * 4);
    std::vector<uint8_t> dib(40 + static_cast<size_t>(size) * size * 4 + maskRow * size, 0);
    WriteLE32(dib.data(), 40);
    WriteLE32(dib.data() + 4, static_cast<uint32_t>(size));
    WriteLE32(dib.data() + 8, static_cast<uint32_t>(2 * size));
    WriteLE16(dib.data() + 12, 1);
    WriteLE16(dib.data() + 14, 32);
    for (int i = 0; i < size * size; ++i) WriteLE32(dib.data() + 40 + 4 * i, bgra);
    return dib;
}

inline std::vector<uint8_t> MakeIcoFile(const std::vector<TestIconImage>& images) {
    std::vector<uint8_t> out(6 + 16 * images.size(), 0);
    WriteLE16(out.data() + 2, 1);
    WriteLE16(out.data() + 4, static_cast<uint16_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const TestIconImage& image = images[i];
        const std::vector<uint8_t> data =
            image.png ? SolidPng(image.size, image.bgra) : SolidDib(image.size, image.bgra);
        uint8_t* e = out.data() + 6 + 16 * i;
        e[0] = e[1] = static_cast<uint8_t>(image.size == 256 ? 0 : image.size);
        WriteLE16(e + 4, 1);
        WriteLE16(e + 6, 32);
        WriteLE32(e + 8, static_cast<uint32_t>(data.size()));
        WriteLE32(e + 12, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// The sizes the tests pack: three BMP images and a 256-pixel PNG.
inline std::vector<TestIconImage> StandardTestIcon() {
    return {{16, false, 0xFF0000FFu}, {32, false, 0xFF00FF00u}, {48, false, 0xFFFF0000u},
            {256, true, 0xFF808080u}};
}

}  // namespace sfx::test
