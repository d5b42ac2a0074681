// The layout of a PE image (sections and data directories) and the one
// change the packer makes to it: a new resource section, with the sections
// behind it moved and the headers that describe sizes updated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

struct PeSection {
    std::string name;
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;
    size_t headerOffset = 0;  // of its entry in the section table
};

struct PeLayout {
    size_t optional = 0;        // where the optional header starts
    size_t dataDirectories = 0; // where the data directory table starts
    uint32_t directoryCount = 0;
    uint32_t fileAlignment = 0;
    uint32_t sectionAlignment = 0;
    std::vector<PeSection> sections;
};

// Data directory numbers used here.
constexpr uint32_t kDirResource = 2;
constexpr uint32_t kDirSecurity = 4;
constexpr uint32_t kDirBaseReloc = 5;

// Reads the headers and the section table, every offset checked against
// the image's size.
bool ReadPeLayout(const std::vector<uint8_t>& image, PeLayout* layout, std::string* error);

// The RVA and size of a data directory; zero when the image has fewer.
void DataDirectory(const std::vector<uint8_t>& image, const PeLayout& layout, uint32_t index,
                   uint32_t* rva, uint32_t* size);

// The section that begins with the resource directory, and its raw bytes as
// far as the file holds them (not beyond its virtual size).
bool FindResourceSection(const std::vector<uint8_t>& image, const PeLayout& layout,
                         size_t* index, std::string* error);

// Puts rsrc (written for the resource section's unchanged RVA) in place of
// the resource section. The sections behind it in memory and in the file
// move by whole alignments; only the base relocations may lie in them (they
// hold RVAs of the other sections, none into themselves), since no code
// refers to them. Updates the resource and relocation directories, the
// section headers, SizeOfImage and SizeOfInitializedData, and clears the
// checksum, which the finished file gets again. Refuses signed images.
bool ReplaceResourceSection(std::vector<uint8_t>* image, const std::vector<uint8_t>& rsrc,
                            std::string* error);

}  // namespace sfx::pack
