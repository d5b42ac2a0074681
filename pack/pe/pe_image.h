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

struct PeDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

struct PeLayout {
    uint16_t machine = 0;         // 0x14C i686, 0x8664 x86-64
    size_t optional = 0;          // where the optional header starts
    size_t optionalSize = 0;
    size_t checksumOffset = 0;    // where the optional header's CheckSum lies
    size_t dataDirectories = 0;   // where the data directory table starts
    uint32_t directoryCount = 0;  // as many as the optional header has room for
    std::vector<PeDirectory> directories;
    uint32_t fileAlignment = 0;
    uint32_t sectionAlignment = 0;
    size_t sectionTable = 0;      // where the section table starts
    size_t sectionCount = 0;
    std::vector<PeSection> sections;  // filled by ReadPeLayout only
};

constexpr size_t kSectionEntrySize = 40;  // one entry of the section table

// Data directory numbers used here.
constexpr uint32_t kDirResource = 2;
constexpr uint32_t kDirSecurity = 4;
constexpr uint32_t kDirBaseReloc = 5;

// Reads the MZ and PE headers and the optional header up to its data
// directories (PE32 or PE32+), every offset checked against size. The
// section table is located but not read.
bool ReadPeHeaders(const uint8_t* data, size_t size, PeLayout* layout, std::string* error);

// ReadPeHeaders, then the section table. Works on the first bytes of a file:
// the sections' raw data need not lie inside the given bytes.
bool ReadPeLayout(const uint8_t* data, size_t size, PeLayout* layout, std::string* error);
bool ReadPeLayout(const std::vector<uint8_t>& image, PeLayout* layout, std::string* error);

// The RVA and size of a data directory; zero when the image has fewer.
void DataDirectory(const PeLayout& layout, uint32_t index, uint32_t* rva, uint32_t* size);

// Where length bytes at rva lie in a file of fileSize bytes: in the raw data
// of the first section whose raw data span holds them, when the file holds
// that.
bool RvaToFileOffset(const PeLayout& layout, size_t fileSize, uint32_t rva, size_t length,
                     size_t* offset);

// The section that begins with the resource directory. Fails unless every
// section's raw data lies inside the image, so the section's bytes can be
// read and the sections behind it moved.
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
