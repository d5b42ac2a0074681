// Finding the configuration block's resource data inside a stub image by
// walking the PE resource directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sfx::pack {

struct ResourceLocation {
    size_t fileOffset = 0;  // where the resource's data starts in the file
    size_t size = 0;        // its size in bytes
};

// Finds the resource of type 1024 named "MYRESOURCE" (its one language) in a
// PE32 or PE32+ image. Every offset is checked against the image's size.
bool FindConfigResource(const uint8_t* image, size_t imageSize, ResourceLocation* location,
                        std::string* error);

// The number of bytes of the file that the PE image's headers and sections
// take (the end of the furthest section's raw data), from the first bytes of
// the file (at least the headers and the section table). Fails when they
// are not a PE image.
bool PeFileExtent(const uint8_t* image, size_t imageSize, size_t* extent, std::string* error);

}  // namespace sfx::pack
