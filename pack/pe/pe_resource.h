// The configuration block's resource data inside a stub image, found by
// looking it up in the resource tree (resource_tree.h), and the header facts
// the packer checks.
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
// PE32 or PE32+ image. Every offset is checked against the image's size; the
// tree is read on the block's path alone, so a tree odd elsewhere does not
// hide the block.
bool FindConfigResource(const uint8_t* image, size_t imageSize, ResourceLocation* location,
                        std::string* error);

// The number of bytes of the file that the PE image's headers and sections
// take (the end of the furthest section's raw data), from the first bytes of
// the file (at least the headers and the section table). Fails when they
// are not a PE image.
bool PeFileExtent(const uint8_t* image, size_t imageSize, size_t* extent, std::string* error);

// The header fields of a PE image that the packer checks and writes besides
// its resources.
struct PeFacts {
    uint16_t machine = 0;             // 0x14C i686, 0x8664 x86-64
    size_t checksumOffset = 0;        // where the optional header's CheckSum lies
    uint32_t certificateOffset = 0;   // the certificate table (a signature): a file
    uint32_t certificateSize = 0;     // offset and size, both 0 when unsigned
};

// Reads the facts from the first bytes of the file (at least the headers).
bool ReadPeFacts(const uint8_t* image, size_t imageSize, PeFacts* facts, std::string* error);

// "x86" for i686, "x64" for x86-64, else "machine 0x...".
std::string MachineName(uint16_t machine);

}  // namespace sfx::pack
