#include "pack/pe/pe_resource.h"

#include <cctype>
#include <cstdio>

#include "format/config_block.h"
#include "format/le32.h"
#include "pack/pe/pe_image.h"

namespace sfx::pack {

namespace {

class ImageView {
public:
    ImageView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Has(size_t offset, size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    uint32_t U32(size_t offset) const { return ReadLE32u(data_ + offset); }
    uint16_t U16(size_t offset) const { return ReadLE16(data_ + offset); }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kNameIsStringBit = 0x80000000u;

// Reads the entries of one resource directory at dirOffset (relative to the
// resource section's start, rsrc). Calls match(nameField) for each entry and
// returns the OffsetToData of the one matched, or false.
template <typename Match>
bool FindEntry(const ImageView& image, size_t rsrc, uint32_t dirOffset, Match match,
               uint32_t* offsetToData, size_t* entryCount) {
    const size_t dir = rsrc + dirOffset;
    if (!image.Has(dir, 16)) return false;
    const size_t count = static_cast<size_t>(image.U16(dir + 12)) + image.U16(dir + 14);
    *entryCount = count;
    if (!image.Has(dir + 16, count * 8)) return false;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = dir + 16 + i * 8;
        if (match(image.U32(entry))) {
            *offsetToData = image.U32(entry + 4);
            return true;
        }
    }
    return false;
}

bool NameEquals(const ImageView& image, const uint8_t* data, size_t rsrc, uint32_t nameField,
                const char* wanted) {
    if ((nameField & kNameIsStringBit) == 0) return false;
    const size_t at = rsrc + (nameField & ~kNameIsStringBit);
    if (!image.Has(at, 2)) return false;
    const size_t length = image.U16(at);
    if (!image.Has(at + 2, length * 2)) return false;
    size_t i = 0;
    for (; i < length; ++i) {
        const uint16_t c = ReadLE16(data + at + 2 + i * 2);
        if (wanted[i] == '\0' || c > 0x7F ||
            std::toupper(static_cast<unsigned char>(c)) !=
                std::toupper(static_cast<unsigned char>(wanted[i]))) {
            return false;
        }
    }
    return wanted[i] == '\0';
}

// Where length bytes at rva lie in the file, when a section's raw data
// holds them.
bool RvaToFileOffset(const ImageView& image, const PeLayout& pe, uint32_t rva, size_t length,
                     size_t* offset) {
    for (const PeSection& sec : pe.sections) {
        if (rva >= sec.virtualAddress &&
            static_cast<uint64_t>(rva) + length <=
                static_cast<uint64_t>(sec.virtualAddress) + sec.rawSize) {
            *offset = static_cast<size_t>(sec.rawOffset) + (rva - sec.virtualAddress);
            return image.Has(*offset, length);
        }
    }
    return false;
}

// Walks the resource tree at rsrc (type, name, language) to the data entry
// of the configuration block, relative to rsrc.
bool FindConfigDataEntry(const ImageView& image, const uint8_t* data, size_t rsrc,
                         uint32_t* dataEntry, std::string* error) {
    const char* missing =
        "the stub has no configuration block placeholder (resource 1024 \"MYRESOURCE\")";
    uint32_t typeDir = 0;
    size_t count = 0;
    if (!FindEntry(image, rsrc, 0,
                   [](uint32_t name) { return name == static_cast<uint32_t>(kConfigResourceType); },
                   &typeDir, &count) ||
        (typeDir & kSubdirectoryBit) == 0) {
        *error = missing;
        return false;
    }
    uint32_t nameDir = 0;
    if (!FindEntry(image, rsrc, typeDir & ~kSubdirectoryBit,
                   [&](uint32_t name) {
                       return NameEquals(image, data, rsrc, name, kConfigResourceName);
                   },
                   &nameDir, &count) ||
        (nameDir & kSubdirectoryBit) == 0) {
        *error = missing;
        return false;
    }
    if (!FindEntry(image, rsrc, nameDir & ~kSubdirectoryBit, [](uint32_t) { return true; },
                   dataEntry, &count) ||
        (*dataEntry & kSubdirectoryBit) != 0) {
        *error = missing;
        return false;
    }
    if (count != 1) {
        *error = "the configuration block resource must have exactly one language";
        return false;
    }
    return true;
}

}  // namespace

bool PeFileExtent(const uint8_t* data, size_t size, size_t* extent, std::string* error) {
    PeLayout pe;
    if (!ReadPeLayout(data, size, &pe, error)) return false;
    uint64_t end = pe.sectionTable + pe.sectionCount * kSectionEntrySize;
    for (const PeSection& sec : pe.sections) {
        const uint64_t rawEnd = static_cast<uint64_t>(sec.rawOffset) + sec.rawSize;
        if (sec.rawSize != 0 && rawEnd > end) end = rawEnd;
    }
    *extent = static_cast<size_t>(end);
    return true;
}

bool FindConfigResource(const uint8_t* data, size_t size, ResourceLocation* location,
                        std::string* error) {
    const ImageView image(data, size);
    PeLayout pe;
    if (!ReadPeLayout(data, size, &pe, error)) return false;
    uint32_t rsrcRva = 0;
    uint32_t rsrcSize = 0;
    DataDirectory(pe, kDirResource, &rsrcRva, &rsrcSize);
    size_t rsrc = 0;
    if (rsrcRva == 0 || !RvaToFileOffset(image, pe, rsrcRva, 16, &rsrc)) {
        *error = "the stub has no resources";
        return false;
    }
    uint32_t dataEntry = 0;
    if (!FindConfigDataEntry(image, data, rsrc, &dataEntry, error)) return false;
    if (!image.Has(rsrc + dataEntry, 16)) {
        *error = "truncated resource data entry";
        return false;
    }
    const uint32_t dataRva = image.U32(rsrc + dataEntry);
    const uint32_t dataSize = image.U32(rsrc + dataEntry + 4);
    size_t offset = 0;
    if (!RvaToFileOffset(image, pe, dataRva, dataSize, &offset)) {
        *error = "the configuration block resource lies outside the file";
        return false;
    }
    location->fileOffset = offset;
    location->size = dataSize;
    return true;
}

bool ReadPeFacts(const uint8_t* data, size_t size, PeFacts* facts, std::string* error) {
    // The headers are enough: the section table may lie beyond the bytes given.
    PeLayout pe;
    if (!ReadPeHeaders(data, size, &pe, error)) return false;
    *facts = PeFacts();
    facts->machine = pe.machine;
    facts->checksumOffset = pe.checksumOffset;
    DataDirectory(pe, kDirSecurity, &facts->certificateOffset, &facts->certificateSize);
    return true;
}

std::string MachineName(uint16_t machine) {
    if (machine == 0x14C) return "x86";
    if (machine == 0x8664) return "x64";
    char buf[24];
    std::snprintf(buf, sizeof(buf), "machine 0x%04X", machine);
    return buf;
}

}  // namespace sfx::pack
