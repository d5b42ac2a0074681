// The resource tree of a stub image, read for changing and written back in
// place of its resource section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/pe/pe_image.h"
#include "pack/pe/resource_tree.h"

namespace sfx::pack {

// The image's resource section and its tree, checked as ParseResourceTree
// checks it (a fault: "its resource tree is not well formed: ...").
bool ReadStubResources(const std::vector<uint8_t>& image, PeSection* section,
                       std::vector<Resource>* resources, std::string* error);

// Writes resources as the image's resource section (the one read above).
bool WriteStubResources(std::vector<uint8_t>* image, const PeSection& section,
                        const std::vector<Resource>& resources, std::string* error);

}  // namespace sfx::pack
