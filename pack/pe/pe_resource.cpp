/*
 * Answers the packer's questions about a PE image held in memory: where its configuration resource
 * lies, how far its sections reach in the file, and which header facts matter. Each query parses
 * the bytes afresh through pe_image and keeps no state. The resource lookup goes from the
 * directory's RVA to a file offset, walks the tree there, and maps the RVA of the entry it finds
 * back to a file offset.
 */
#include "pack/pe/pe_resource.h"

#include <cstdio>

#include "format/config_block.h"
#include "pack/pe/pe_image.h"
#include "pack/pe/resource_tree.h"

namespace sfx::pack {

// Starts from the end of the section table, so an image without raw data still has the extent of
// its headers. The result may exceed size, since only a prefix of the file need be given.
bool PeFileExtent(const uint8_t* data, size_t size, size_t* extent, std::string* error) {
    PeLayout pe;
    if (!ReadPeLayout(data, size, &pe, error)) return false;
    uint64_t end = pe.sectionTable + pe.sectionCount * kSectionEntrySize;
    for (const PeSection& sec : pe.sections) {
        const uint64_t rawEnd = static_cast<uint64_t>(sec.rawOffset) + sec.rawSize;
        // A section without raw data is skipped, as its raw offset must not extend the file.
        if (sec.rawSize != 0 && rawEnd > end) end = rawEnd;
    }
    *extent = static_cast<size_t>(end);
    return true;
}

bool FindConfigResource(const uint8_t* data, size_t size, ResourceLocation* location,
                        std::string* error) {
    PeLayout pe;
    if (!ReadPeLayout(data, size, &pe, error)) return false;
    uint32_t rsrcRva = 0;
    uint32_t rsrcSize = 0;
    DataDirectory(pe, kDirResource, &rsrcRva, &rsrcSize);
    size_t rsrc = 0;
    // Only the root directory's header is required to fit here; success also means rsrc is within
    // size, so the subtraction below cannot wrap.
    if (rsrcRva == 0 || !RvaToFileOffset(pe, size, rsrcRva, kResourceDirectorySize, &rsrc)) {
        *error = "the stub has no resources";
        return false;
    }
    // The tree is read from the file's bytes up to its end, not bounded by
    // the section: an installer's stub part is read as the loader would.
    ResourceDataEntry entry;
    switch (FindResourceEntry(data + rsrc, size - rsrc, kConfigResourceType, kConfigResourceName,
                              &entry)) {
    case ResourceLookup::Found:
        break;
    case ResourceLookup::Missing:
        *error = "the stub has no configuration block placeholder (resource 1024 \"MYRESOURCE\")";
        return false;
    case ResourceLookup::SeveralLanguages:
        *error = "the configuration block resource must have exactly one language";
        return false;
    case ResourceLookup::DataEntryOutside:
        *error = "truncated resource data entry";
        return false;
    }
    size_t offset = 0;
    // The data entry gives an RVA, not an offset within the tree, so it goes through the section
    // table again, this time for its full length.
    if (!RvaToFileOffset(pe, size, entry.rva, entry.size, &offset)) {
        *error = "the configuration block resource lies outside the file";
        return false;
    }
    location->fileOffset = offset;
    location->size = entry.size;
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
    // Four hex digits cover every 16-bit value, so the longest result, such as "machine 0xAA64",
    // fits the buffer.
    std::snprintf(buf, sizeof(buf), "machine 0x%04X", machine);
    return buf;
}

}  // namespace sfx::pack
