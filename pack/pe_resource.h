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

}  // namespace sfx::pack
