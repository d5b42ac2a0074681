/*
 * Locates a stub's resource section, parses it into a list of resources, and builds a new section
 * from such a list.
 */
#include "pack/installer/stub_resources.h"

#include <algorithm>

namespace sfx::pack {

bool ReadStubResources(const std::vector<uint8_t>& image, PeSection* section,
                       std::vector<Resource>* resources, std::string* error) {
    PeLayout layout;
    size_t index = 0;
    if (!ReadPeLayout(image, &layout, error) || !FindResourceSection(image, layout, &index, error)) {
        return false;
    }
    *section = layout.sections[index];
    // The raw size can include padding up to the file alignment: of 0x2000 raw and 0x1F40 virtual
    // bytes only 0x1F40 are parsed. A virtual size of zero leaves the raw size to go by.
    const size_t size = section->virtualSize != 0
                            ? std::min(section->rawSize, section->virtualSize)
                            : section->rawSize;
    if (!ParseResourceTree(image.data() + section->rawOffset, size, section->virtualAddress,
                           resources, error)) {
        *error = "its resource tree is not well formed: " + *error;
        return false;
    }
    return true;
}

bool WriteStubResources(std::vector<uint8_t>* image, const PeSection& section,
                        const std::vector<Resource>& resources, std::string* error) {
    // The tree is laid out for section's virtual address, so section must come from this same
    // image.
    return ReplaceResourceSection(image, WriteResourceTree(resources, section.virtualAddress),
                                  error);
}

}  // namespace sfx::pack
