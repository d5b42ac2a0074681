/*
 * Turns an Image into PNG bytes in memory and writes them out in one go. EncodePng puts down the
 * signature and then three chunks, each framed by PutChunk. An empty vector is its sign of
 * failure, on which SavePng returns before it opens the file.
 */
#include "support/win/png_writer.h"

#include <windows.h>

#include <zlib.h>

#include <cstdio>

namespace sfx::gui {

namespace {

// PNG stores its integers high byte first: 640 (0x00000280) goes out as 00 00 02 80.
void PutBig32(std::vector<uint8_t>* out, uint32_t value) {
    out->push_back(static_cast<uint8_t>(value >> 24));
    out->push_back(static_cast<uint8_t>(value >> 16));
    out->push_back(static_cast<uint8_t>(value >> 8));
    out->push_back(static_cast<uint8_t>(value));
}

// Length, type, data, and the CRC over type and data.
void PutChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    // The length field stays outside the CRC, so the sum starts at typeAt and covers the 4 type
    // bytes and the data; for the empty IEND chunk that is the type alone.
    const uLong crc = crc32(0L, out->data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBig32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<uint8_t> header;
    PutBig32(&header, static_cast<uint32_t>(image.width));
    PutBig32(&header, static_cast<uint32_t>(image.height));
    header.push_back(8);  // bits per sample
    header.push_back(2);  // colour type: RGB
    header.push_back(0);  // deflate
    header.push_back(0);  // filter method 0
    header.push_back(0);  // no interlace
    PutChunk(&out, "IHDR", header);

    // Each row: filter type 0 (none), then R, G, B per pixel.
    std::vector<uint8_t> raw;
    // One filter byte per row and three bytes per pixel: a 2 by 2 image takes 2 * (1 + 6) = 14
    // bytes.
    raw.reserve(static_cast<size_t>(image.height) * (1 + 3 * static_cast<size_t>(image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    PutChunk(&out, "IDAT", packed);
    PutChunk(&out, "IEND", {});
    return out;
}

bool SavePng(const Image& image, const std::string& path) {
    const std::vector<uint8_t> bytes = EncodePng(image);
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also flushes, so
    // a write error may show only here.
    return std::fclose(file) == 0 && written;
}

}  // namespace sfx::gui
