#include "pack/pe/pe_image.h"

#include <algorithm>

#include "format/le32.h"

namespace sfx::pack {

namespace {

constexpr uint32_t kInitializedData = 0x00000040u;

bool Has(size_t size, size_t offset, size_t length) {
    return offset <= size && length <= size - offset;
}

uint64_t AlignUp(uint64_t n, uint32_t to) { return (n + to - 1) / to * to; }

// The span a section takes in memory.
uint32_t VirtualSpan(const PeSection& s) {
    return s.virtualSize != 0 ? s.virtualSize : s.rawSize;
}

bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

bool ReadPeHeaders(const uint8_t* data, size_t size, PeLayout* layout, std::string* error) {
    *layout = PeLayout();
    if (!Has(size, 0, 0x40) || data[0] != 'M' || data[1] != 'Z') {
        *error = "not a Windows executable (no MZ header)";
        return false;
    }
    const size_t signature = ReadLE32u(data + 0x3C);
    if (!Has(size, signature, 24) || ReadLE32u(data + signature) != 0x00004550u) {
        *error = "not a PE executable";
        return false;
    }
    layout->machine = ReadLE16(data + signature + 4);
    layout->sectionCount = ReadLE16(data + signature + 6);
    layout->optionalSize = ReadLE16(data + signature + 20);
    layout->optional = signature + 24;
    if (!Has(size, layout->optional, layout->optionalSize) || layout->optionalSize < 2) {
        *error = "truncated PE optional header";
        return false;
    }
    const uint8_t* opt = data + layout->optional;
    const uint16_t magic = ReadLE16(opt);
    const size_t countAt = magic == 0x10B ? 92 : magic == 0x20B ? 108 : 0;
    if (countAt == 0) {
        *error = "unknown PE optional header";
        return false;
    }
    // The fields read below all lie before the directory count.
    if (countAt + 4 > layout->optionalSize) {
        *error = "truncated PE optional header";
        return false;
    }
    layout->sectionAlignment = ReadLE32u(opt + 32);
    layout->fileAlignment = ReadLE32u(opt + 36);
    layout->checksumOffset = layout->optional + 64;
    layout->dataDirectories = layout->optional + countAt + 4;
    const size_t room = (layout->optionalSize - countAt - 4) / 8;
    layout->directoryCount =
        static_cast<uint32_t>(std::min<size_t>(ReadLE32u(opt + countAt), room));
    for (uint32_t d = 0; d < layout->directoryCount; ++d) {
        const uint8_t* entry = data + layout->dataDirectories + d * 8;
        layout->directories.push_back(PeDirectory{ReadLE32u(entry), ReadLE32u(entry + 4)});
    }
    layout->sectionTable = layout->optional + layout->optionalSize;
    return true;
}

bool ReadPeLayout(const uint8_t* data, size_t size, PeLayout* layout, std::string* error) {
    if (!ReadPeHeaders(data, size, layout, error)) return false;
    if (!Has(size, layout->sectionTable, layout->sectionCount * kSectionEntrySize)) {
        *error = "truncated PE section table";
        return false;
    }
    for (size_t i = 0; i < layout->sectionCount; ++i) {
        const size_t at = layout->sectionTable + i * kSectionEntrySize;
        const uint8_t* s = data + at;
        PeSection sec;
        sec.name.assign(reinterpret_cast<const char*>(s), std::find(s, s + 8, 0) - s);
        sec.virtualSize = ReadLE32u(s + 8);
        sec.virtualAddress = ReadLE32u(s + 12);
        sec.rawSize = ReadLE32u(s + 16);
        sec.rawOffset = ReadLE32u(s + 20);
        sec.characteristics = ReadLE32u(s + 36);
        sec.headerOffset = at;
        layout->sections.push_back(sec);
    }
    return true;
}

bool ReadPeLayout(const std::vector<uint8_t>& image, PeLayout* layout, std::string* error) {
    return ReadPeLayout(image.data(), image.size(), layout, error);
}

void DataDirectory(const PeLayout& layout, uint32_t index, uint32_t* rva, uint32_t* size) {
    *rva = 0;
    *size = 0;
    if (index >= layout.directories.size()) return;
    *rva = layout.directories[index].rva;
    *size = layout.directories[index].size;
}

bool FindResourceSection(const std::vector<uint8_t>& image, const PeLayout& layout,
                         size_t* index, std::string* error) {
    for (const PeSection& s : layout.sections) {
        if (s.rawSize != 0 && !Has(image.size(), s.rawOffset, s.rawSize)) {
            *error = "the section " + s.name + " runs past the end of the file";
            return false;
        }
    }
    uint32_t rva = 0;
    uint32_t size = 0;
    DataDirectory(layout, kDirResource, &rva, &size);
    for (size_t i = 0; rva != 0 && i < layout.sections.size(); ++i) {
        if (layout.sections[i].virtualAddress == rva && layout.sections[i].rawSize != 0) {
            *index = i;
            return true;
        }
    }
    *error = "the stub has no section that begins with its resources";
    return false;
}

bool ReplaceResourceSection(std::vector<uint8_t>* image, const std::vector<uint8_t>& rsrc,
                            std::string* error) {
    PeLayout layout;
    size_t k = 0;
    if (!ReadPeLayout(*image, &layout, error) || !FindResourceSection(*image, layout, &k, error)) {
        return false;
    }
    if (!IsPowerOfTwo(layout.sectionAlignment) || !IsPowerOfTwo(layout.fileAlignment)) {
        *error = "the PE header's section or file alignment is not a power of two";
        return false;
    }
    uint32_t rva = 0;
    uint32_t size = 0;
    DataDirectory(layout, kDirSecurity, &rva, &size);
    if (rva != 0 || size != 0) {
        *error = "the stub is signed; sign the installer after packing instead";
        return false;
    }
    const PeSection old = layout.sections[k];
    const uint64_t oldRawEnd = static_cast<uint64_t>(old.rawOffset) + old.rawSize;
    const uint64_t newRaw = AlignUp(rsrc.size(), layout.fileAlignment);
    const int64_t rawDelta = static_cast<int64_t>(newRaw) - old.rawSize;
    const int64_t virtualDelta =
        static_cast<int64_t>(AlignUp(rsrc.size(), layout.sectionAlignment)) -
        static_cast<int64_t>(AlignUp(VirtualSpan(old), layout.sectionAlignment));

    // What moves: the sections above the resources in memory, and the raw
    // data behind the resources in the file.
    for (const PeSection& s : layout.sections) {
        if (s.headerOffset == old.headerOffset) continue;
        const bool above = s.virtualAddress > old.virtualAddress;
        const bool behind = s.rawSize != 0 && s.rawOffset >= oldRawEnd;
        if (s.rawSize != 0 && !behind && s.rawOffset + uint64_t{s.rawSize} > old.rawOffset) {
            *error = "the section " + s.name + " overlaps the resource section in the file";
            return false;
        }
        if (s.rawSize != 0 && above != behind) {
            *error = "the section " + s.name + " lies before the resources in memory but behind "
                     "them in the file, or the other way round";
            return false;
        }
        for (uint32_t d = 0; above && d < layout.directoryCount; ++d) {
            DataDirectory(layout, d, &rva, &size);
            if (d != kDirBaseReloc && d != kDirResource && size != 0 && rva >= s.virtualAddress &&
                rva < s.virtualAddress + uint64_t{VirtualSpan(s)}) {
                *error = "the section " + s.name + " behind the resources holds data directory " +
                         std::to_string(d) + ", which cannot be moved";
                return false;
            }
        }
    }

    std::vector<uint8_t> out(image->begin(), image->begin() + old.rawOffset);
    out.insert(out.end(), rsrc.begin(), rsrc.end());
    out.resize(old.rawOffset + newRaw, 0);
    out.insert(out.end(), image->begin() + static_cast<std::ptrdiff_t>(oldRawEnd), image->end());
    uint8_t* opt = out.data() + layout.optional;

    DataDirectory(layout, kDirBaseReloc, &rva, &size);
    uint64_t imageEnd = 0;
    for (PeSection s : layout.sections) {
        uint8_t* header = out.data() + s.headerOffset;
        if (s.headerOffset == old.headerOffset) {
            s.virtualSize = static_cast<uint32_t>(rsrc.size());
            s.rawSize = static_cast<uint32_t>(newRaw);
            WriteLE32(header + 8, s.virtualSize);
            WriteLE32(header + 16, s.rawSize);
        } else if (s.virtualAddress > old.virtualAddress) {
            if (rva >= s.virtualAddress && rva < s.virtualAddress + uint64_t{VirtualSpan(s)}) {
                rva = static_cast<uint32_t>(rva + virtualDelta);
                WriteLE32(out.data() + layout.dataDirectories + kDirBaseReloc * 8, rva);
            }
            s.virtualAddress = static_cast<uint32_t>(s.virtualAddress + virtualDelta);
            WriteLE32(header + 12, s.virtualAddress);
            if (s.rawSize != 0) {
                s.rawOffset = static_cast<uint32_t>(s.rawOffset + rawDelta);
                WriteLE32(header + 20, s.rawOffset);
            }
        }
        imageEnd = std::max<uint64_t>(imageEnd, s.virtualAddress + uint64_t{VirtualSpan(s)});
    }
    WriteLE32(out.data() + layout.dataDirectories + kDirResource * 8 + 4,
              static_cast<uint32_t>(rsrc.size()));
    WriteLE32(opt + 56, static_cast<uint32_t>(AlignUp(imageEnd, layout.sectionAlignment)));
    if ((old.characteristics & kInitializedData) != 0) {
        WriteLE32(opt + 8, static_cast<uint32_t>(ReadLE32u(opt + 8) + rawDelta));
    }
    WriteLE32(opt + 64, 0);  // CheckSum
    image->swap(out);
    return true;
}

}  // namespace sfx::pack
