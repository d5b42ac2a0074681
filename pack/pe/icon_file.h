// Reading an .ico file into the resources Windows loads an icon from: one
// RT_ICON per image and the RT_GROUP_ICON that lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

struct IconImage {
    int width = 0;   // pixels, 1 to 256
    int height = 0;
    uint8_t colorCount = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    bool png = false;
    std::vector<uint8_t> data;  // the image as the file holds it: PNG or DIB
};

// Reads the images of an .ico file. Each must be a PNG or a BMP (DIB) image
// of 1 to 256 pixels a side, of the size its directory entry says. *error
// says what is wrong, without the file's name.
bool ParseIconFile(const std::vector<uint8_t>& bytes, std::vector<IconImage>* images,
                   std::string* error);

// The RT_GROUP_ICON resource for images stored as RT_ICON firstId,
// firstId + 1, ...
std::vector<uint8_t> GroupIconResource(const std::vector<IconImage>& images, uint16_t firstId);

// The widths and heights listed by an RT_GROUP_ICON resource, and their
// RT_ICON ids. False when it is not one.
struct GroupIconEntry {
    int width = 0;
    int height = 0;
    uint16_t bitCount = 0;
    uint16_t id = 0;
};
bool ParseGroupIcon(const std::vector<uint8_t>& resource, std::vector<GroupIconEntry>* entries);

}  // namespace sfx::pack
