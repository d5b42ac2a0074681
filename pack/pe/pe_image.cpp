/*
 * Parses the headers of a PE image into a PeLayout and uses that layout to swap the resource
 * section for one of another size. Reading runs in two stages, the headers and then the section
 * table, and each stage checks its range before it touches the bytes. The lookups by directory and
 * RVA work on the parsed layout alone. The replacement makes all its checks first, then builds a
 * second buffer and patches the headers in it, so the caller's image changes only on success.
 */
#include "pack/pe/pe_image.h"

#include <algorithm>

#include "format/le32.h"

namespace sfx::pack {

namespace {

// The header fields read or written here, each at its offset from the start
// of its header once; the code below reads and writes them only by name.
struct Field16 {
    size_t at;
    uint16_t Get(const uint8_t* header) const { return ReadLE16(header + at); }
};
struct Field32 {
    size_t at;
    uint32_t Get(const uint8_t* header) const { return ReadLE32u(header + at); }
    void Set(uint8_t* header, uint32_t value) const { WriteLE32(header + at, value); }
};

// The MS-DOS header.
constexpr size_t kMzSize = 0x40;
constexpr Field16 kMzMagic{0};
constexpr Field32 kMzPeHeader{0x3C};  // where the PE signature lies
// The PE signature and the file header behind it.
constexpr size_t kPeHeaderSize = 24;
constexpr Field32 kPeSignature{0};
constexpr Field16 kPeMachine{4};
constexpr Field16 kPeSectionCount{6};
constexpr Field16 kPeOptionalSize{20};
// The optional header (PE32 and PE32+ alike up to the directory count).
constexpr Field16 kOptMagic{0};
constexpr Field32 kOptInitializedDataSize{8};
constexpr Field32 kOptSectionAlignment{32};
constexpr Field32 kOptFileAlignment{36};
constexpr Field32 kOptImageSize{56};
constexpr Field32 kOptCheckSum{64};
constexpr Field32 kOptDirectoryCount32{92};   // PE32
constexpr Field32 kOptDirectoryCount64{108};  // PE32+
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
// One entry of the data directory table.
constexpr size_t kDirectoryEntrySize = 8;
constexpr Field32 kDirRva{0};
constexpr Field32 kDirSize{4};
// One entry of the section table (kSectionEntrySize bytes).
constexpr size_t kSecNameSize = 8;  // at 0
constexpr Field32 kSecVirtualSize{8};
constexpr Field32 kSecVirtualAddress{12};
constexpr Field32 kSecRawSize{16};
constexpr Field32 kSecRawOffset{20};
constexpr Field32 kSecCharacteristics{36};

constexpr uint32_t kInitializedData = 0x00000040u;  // a section characteristic

// Subtracts instead of adding offset and length, so huge values read from a file cannot wrap
// around. With size 100, offset 90 and length 20, the test is 20 <= 10 and fails.
bool Has(size_t size, size_t offset, size_t length) {
    return offset <= size && length <= size - offset;
}

// Needs a nonzero alignment. A multiple stays as it is, and anything else goes up to the next one:
// 0x1201 aligned to 0x200 gives 0x1400.
uint64_t AlignUp(uint64_t n, uint32_t to) { return (n + to - 1) / to * to; }

// The span a section takes in memory.
uint32_t VirtualSpan(const PeSection& s) {
    // A header may leave the virtual size zero; the raw size then stands in for it, so that the
    // section still counts as taking up memory.
    return s.virtualSize != 0 ? s.virtualSize : s.rawSize;
}

// Zero is ruled out explicitly, because 0 & (0 - 1) is 0 as well and AlignUp would divide by it.
bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Where the entry of data directory index lies in the file.
size_t DirectoryEntry(const PeLayout& layout, uint32_t index) {
    return layout.dataDirectories + index * kDirectoryEntrySize;
}

}  // namespace

// Resets the layout first, so nothing from an earlier image survives; after a failure it may be
// partly filled. Each later offset is derived from one already checked: MZ header, PE signature,
// optional header, directory table.
bool ReadPeHeaders(const uint8_t* data, size_t size, PeLayout* layout, std::string* error) {
    *layout = PeLayout();
    if (!Has(size, 0, kMzSize) || kMzMagic.Get(data) != 0x5A4D) {  // "MZ"
        *error = "not a Windows executable (no MZ header)";
        return false;
    }
    const size_t signature = kMzPeHeader.Get(data);
    if (!Has(size, signature, kPeHeaderSize) ||
        kPeSignature.Get(data + signature) != 0x00004550u) {  // "PE\0\0"
        *error = "not a PE executable";
        return false;
    }
    const uint8_t* pe = data + signature;
    layout->machine = kPeMachine.Get(pe);
    layout->sectionCount = kPeSectionCount.Get(pe);
    layout->optionalSize = kPeOptionalSize.Get(pe);
    layout->optional = signature + kPeHeaderSize;
    // At least two bytes are needed because the magic, read before the full length check below, is
    // a 16-bit field.
    if (!Has(size, layout->optional, layout->optionalSize) || layout->optionalSize < 2) {
        *error = "truncated PE optional header";
        return false;
    }
    const uint8_t* opt = data + layout->optional;
    const uint16_t magic = kOptMagic.Get(opt);
    // The two formats differ here only in where the directory count lies, so picking that field
    // settles the format for the rest of the function.
    const Field32* count = magic == kMagicPe32       ? &kOptDirectoryCount32
                           : magic == kMagicPe32Plus ? &kOptDirectoryCount64
                                                     : nullptr;
    if (count == nullptr) {
        *error = "unknown PE optional header";
        return false;
    }
    // The fields read below all lie before the directory count.
    const size_t directories = count->at + 4;  // the table follows the count
    // One check covers every fixed field: the table starts at 92 + 4 = 96 in PE32 and at 108 + 4 =
    // 112 in PE32+, and the optional header must reach that far.
    if (directories > layout->optionalSize) {
        *error = "truncated PE optional header";
        return false;
    }
    layout->sectionAlignment = kOptSectionAlignment.Get(opt);
    layout->fileAlignment = kOptFileAlignment.Get(opt);
    layout->checksumOffset = layout->optional + kOptCheckSum.at;
    layout->dataDirectories = layout->optional + directories;
    // The stored count is capped by the entries that fit. A PE32 optional header of 224 bytes has
    // room for (224 - 96) / 8 = 16, so a larger count is cut to 16 and the loop below stays inside
    // the header.
    const size_t room = (layout->optionalSize - directories) / kDirectoryEntrySize;
    layout->directoryCount = static_cast<uint32_t>(std::min<size_t>(count->Get(opt), room));
    for (uint32_t d = 0; d < layout->directoryCount; ++d) {
        const uint8_t* entry = data + DirectoryEntry(*layout, d);
        layout->directories.push_back(PeDirectory{kDirRva.Get(entry), kDirSize.Get(entry)});
    }
    // The declared header size, not the end of the directories, decides where the section table
    // starts.
    layout->sectionTable = layout->optional + layout->optionalSize;
    return true;
}

bool ReadPeLayout(const uint8_t* data, size_t size, PeLayout* layout, std::string* error) {
    if (!ReadPeHeaders(data, size, layout, error)) return false;
    // The count comes from a 16-bit field, so the product with 40 cannot overflow.
    if (!Has(size, layout->sectionTable, layout->sectionCount * kSectionEntrySize)) {
        *error = "truncated PE section table";
        return false;
    }
    for (size_t i = 0; i < layout->sectionCount; ++i) {
        const size_t at = layout->sectionTable + i * kSectionEntrySize;
        const uint8_t* s = data + at;
        PeSection sec;
        // A name of the full eight bytes has no terminator; the search then stops at the end of
        // the field and all eight are taken.
        sec.name.assign(reinterpret_cast<const char*>(s), std::find(s, s + kSecNameSize, 0) - s);
        sec.virtualSize = kSecVirtualSize.Get(s);
        sec.virtualAddress = kSecVirtualAddress.Get(s);
        sec.rawSize = kSecRawSize.Get(s);
        sec.rawOffset = kSecRawOffset.Get(s);
        sec.characteristics = kSecCharacteristics.Get(s);
        sec.headerOffset = at;
        layout->sections.push_back(sec);
    }
    return true;
}

bool ReadPeLayout(const std::vector<uint8_t>& image, PeLayout* layout, std::string* error) {
    return ReadPeLayout(image.data(), image.size(), layout, error);
}

// The outputs are cleared before the index is checked, so callers can treat a directory beyond the
// table just like an empty one.
void DataDirectory(const PeLayout& layout, uint32_t index, uint32_t* rva, uint32_t* size) {
    *rva = 0;
    *size = 0;
    if (index >= layout.directories.size()) return;
    *rva = layout.directories[index].rva;
    *size = layout.directories[index].size;
}

// Maps by raw size, not virtual size: the part of a section that exists only in memory has no
// bytes in the file. For a section at RVA 0x2000 with raw offset 0x600, RVA 0x2010 gives 0x610.
bool RvaToFileOffset(const PeLayout& layout, size_t fileSize, uint32_t rva, size_t length,
                     size_t* offset) {
    for (const PeSection& sec : layout.sections) {
        // The sums are widened to 64 bits, since an RVA near the top of the 32-bit range would
        // otherwise wrap and seem to fit.
        if (rva >= sec.virtualAddress &&
            static_cast<uint64_t>(rva) + length <=
                static_cast<uint64_t>(sec.virtualAddress) + sec.rawSize) {
            *offset = static_cast<size_t>(sec.rawOffset) + (rva - sec.virtualAddress);
            return Has(fileSize, *offset, length);
        }
    }
    return false;
}

bool FindResourceSection(const std::vector<uint8_t>& image, const PeLayout& layout,
                         size_t* index, std::string* error) {
    // Sections without raw data are exempt, as their raw offset refers to no bytes.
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
        // The directory must start exactly at the section's address. Resources in the middle of a
        // section do not qualify, because replacing the whole section would lose what stands
        // before them.
        if (layout.sections[i].virtualAddress == rva && layout.sections[i].rawSize != 0) {
            *index = i;
            return true;
        }
    }
    *error = "the stub has no section that begins with its resources";
    return false;
}

// Works in three steps: refuse images whose sections cannot be moved, assemble the new file, then
// patch its headers from the old layout. The resource section keeps its own RVA and raw offset;
// only its sizes change.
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
    // The security entry holds a file offset, not an RVA, and a signature would no longer match
    // the changed bytes.
    DataDirectory(layout, kDirSecurity, &rva, &size);
    if (rva != 0 || size != 0) {
        *error = "the stub is signed; sign the installer after packing instead";
        return false;
    }
    const PeSection old = layout.sections[k];
    const uint64_t oldRawEnd = static_cast<uint64_t>(old.rawOffset) + old.rawSize;
    const uint64_t newRaw = AlignUp(rsrc.size(), layout.fileAlignment);
    // Both deltas are signed, since the new resources may be smaller. With alignments 0x200 and
    // 0x1000, an old section of raw size 0x400 and virtual size 0x3F0, and 0x1100 new bytes, the
    // raw size becomes 0x1200: rawDelta is 0xE00 and virtualDelta is 0x2000 - 0x1000 = 0x1000.
    const int64_t rawDelta = static_cast<int64_t>(newRaw) - old.rawSize;
    const int64_t virtualDelta =
        static_cast<int64_t>(AlignUp(rsrc.size(), layout.sectionAlignment)) -
        static_cast<int64_t>(AlignUp(VirtualSpan(old), layout.sectionAlignment));

    // What moves: the sections above the resources in memory, and the raw
    // data behind the resources in the file.
    for (const PeSection& s : layout.sections) {
        // The header offset identifies the entry, as names need not be unique.
        if (s.headerOffset == old.headerOffset) continue;
        const bool above = s.virtualAddress > old.virtualAddress;
        const bool behind = s.rawSize != 0 && s.rawOffset >= oldRawEnd;
        if (s.rawSize != 0 && !behind && s.rawOffset + uint64_t{s.rawSize} > old.rawOffset) {
            *error = "the section " + s.name + " overlaps the resource section in the file";
            return false;
        }
        // The order in memory and in the file must agree, because the patching loop decides by
        // virtual address alone whether to shift a raw offset, while the bytes shift by their
        // place in the file.
        if (s.rawSize != 0 && above != behind) {
            *error = "the section " + s.name + " lies before the resources in memory but behind "
                     "them in the file, or the other way round";
            return false;
        }
        // An RVA pointing into a section that moves would go stale. The resource directory is
        // exempt because its section keeps its address, and entries of size zero are ignored.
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
    // Everything from the old raw end onward is carried over, including data that follows the last
    // section.
    out.insert(out.end(), image->begin() + static_cast<std::ptrdiff_t>(oldRawEnd), image->end());
    // Taken only after the last insert, since growing the vector may reallocate it and leave the
    // pointer dangling.
    uint8_t* opt = out.data() + layout.optional;

    DataDirectory(layout, kDirBaseReloc, &rva, &size);
    uint64_t imageEnd = 0;
    // Each section is a copy, so the layout keeps the old addresses while the new values go to the
    // headers in out.
    for (PeSection s : layout.sections) {
        uint8_t* header = out.data() + s.headerOffset;
        if (s.headerOffset == old.headerOffset) {
            s.virtualSize = static_cast<uint32_t>(rsrc.size());
            s.rawSize = static_cast<uint32_t>(newRaw);
            kSecVirtualSize.Set(header, s.virtualSize);
            kSecRawSize.Set(header, s.rawSize);
        } else if (s.virtualAddress > old.virtualAddress) {
            if (rva >= s.virtualAddress && rva < s.virtualAddress + uint64_t{VirtualSpan(s)}) {
                rva = static_cast<uint32_t>(rva + virtualDelta);
                kDirRva.Set(out.data() + DirectoryEntry(layout, kDirBaseReloc), rva);
            }
            s.virtualAddress = static_cast<uint32_t>(s.virtualAddress + virtualDelta);
            kSecVirtualAddress.Set(header, s.virtualAddress);
            if (s.rawSize != 0) {
                s.rawOffset = static_cast<uint32_t>(s.rawOffset + rawDelta);
                kSecRawOffset.Set(header, s.rawOffset);
            }
        }
        // Uses the sizes and addresses as just updated, so the image end is the new one whichever
        // section comes last.
        imageEnd = std::max<uint64_t>(imageEnd, s.virtualAddress + uint64_t{VirtualSpan(s)});
    }
    // Records the exact byte count without the file padding. The entry is sure to exist, because
    // FindResourceSection got a nonzero RVA from it.
    kDirSize.Set(out.data() + DirectoryEntry(layout, kDirResource),
                 static_cast<uint32_t>(rsrc.size()));
    kOptImageSize.Set(opt, static_cast<uint32_t>(AlignUp(imageEnd, layout.sectionAlignment)));
    // The header total changes only if the section is flagged as initialized data, and it changes
    // by the padded raw difference.
    if ((old.characteristics & kInitializedData) != 0) {
        kOptInitializedDataSize.Set(
            opt, static_cast<uint32_t>(kOptInitializedDataSize.Get(opt) + rawDelta));
    }
    kOptCheckSum.Set(opt, 0);
    image->swap(out);
    return true;
}

}  // namespace sfx::pack
