// Screenshots for review: a 32-bit picture and a small PNG writer on zlib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::gui {

// Pixels row by row from the top, each 0x00RRGGBB (the layout of a 32-bit
// top-down DIB section).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// 0x00RRGGBB from a COLORREF (0x00BBGGRR).
inline uint32_t RgbOf(uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// The PNG file bytes of an image: 8-bit RGB, no interlace, one IDAT.
std::vector<uint8_t> EncodePng(const Image& image);

// Writes the PNG to a Windows path; false when the file cannot be written.
bool SavePng(const Image& image, const std::string& path);

}  // namespace sfx::gui
