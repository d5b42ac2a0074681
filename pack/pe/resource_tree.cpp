#include "pack/pe/resource_tree.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "format/le32.h"

namespace sfx::pack {

bool operator==(const ResourceId& a, const ResourceId& b) {
    return a.isName == b.isName && (a.isName ? a.name == b.name : a.number == b.number);
}

bool operator<(const ResourceId& a, const ResourceId& b) {
    if (a.isName != b.isName) return a.isName;
    return a.isName ? a.name < b.name : a.number < b.number;
}

namespace {

// The layout of a resource tree, each field at its offset once; the reader
// and the writer below use only these.
constexpr uint32_t kHighBit = 0x80000000u;  // a name that is a string; a subdirectory
constexpr size_t kDirectorySize = kResourceDirectorySize;
constexpr size_t kDirNamedCount = 12;  // 16 bits: the entries named by a string, first
constexpr size_t kDirIdCount = 14;     // 16 bits: the numbered entries behind them
constexpr size_t kEntrySize = 8;
constexpr size_t kEntryName = 0;    // a number, or kHighBit | the offset of a name
constexpr size_t kEntryTarget = 4;  // OffsetToData: kHighBit | a directory, or a data entry
constexpr size_t kDataEntrySize = 16;
constexpr size_t kDataRva = 0;
constexpr size_t kDataSize = 4;
constexpr size_t kDataCodePage = 8;
// Bounds on what a tree may hold: far above any stub's (some ten resources
// and a few hundred KiB), far below what exhausts memory.
constexpr size_t kMaxResources = 4096;
constexpr size_t kMaxResourceBytes = size_t{64} << 20;

struct RawEntry {
    uint32_t name = 0;
    uint32_t target = 0;
};

// The one reader of resource directories: every offset is relative to the
// tree's root and checked against the bytes behind it. Both the whole-tree
// parse and the lookup of one resource read through it.
class TreeReader {
public:
    TreeReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Has(size_t offset, size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    const uint8_t* At(size_t offset) const { return data_ + offset; }

    // The directory at offset: how many entries it has, the named first.
    // Null, or the fault.
    const char* Directory(uint32_t offset, size_t* named, size_t* count) const {
        if (!Has(offset, kDirectorySize)) {
            return "a resource directory lies outside the resource section";
        }
        *named = U16(offset + kDirNamedCount);
        *count = *named + U16(offset + kDirIdCount);
        if (!Has(offset + kDirectorySize, *count * kEntrySize)) {
            return "a resource directory's entries run past the resource section";
        }
        return nullptr;
    }

    // Entry i of a directory that Directory() has checked.
    RawEntry Entry(uint32_t directory, size_t i) const {
        const size_t at = directory + kDirectorySize + i * kEntrySize;
        return RawEntry{U32(at + kEntryName), U32(at + kEntryTarget)};
    }

    bool Name(uint32_t offset, std::u16string* name) const {
        if (!Has(offset, 2) || !Has(offset + 2, static_cast<size_t>(U16(offset)) * 2)) {
            return false;
        }
        name->clear();
        for (size_t i = 0; i < U16(offset); ++i) {
            name->push_back(static_cast<char16_t>(U16(offset + 2 + i * 2)));
        }
        return true;
    }

    bool DataEntry(uint32_t offset, ResourceDataEntry* entry) const {
        if (!Has(offset, kDataEntrySize)) return false;
        entry->rva = U32(offset + kDataRva);
        entry->size = U32(offset + kDataSize);
        entry->codePage = U32(offset + kDataCodePage);
        return true;
    }

private:
    uint32_t U32(size_t offset) const { return ReadLE32u(data_ + offset); }
    uint16_t U16(size_t offset) const { return ReadLE16(data_ + offset); }

    const uint8_t* data_;
    size_t size_;
};

// The entries of the directory at offset, as the loader needs them: the
// named entries first, then the numbered, each part in ascending order.
bool ReadDirectory(const TreeReader& reader, uint32_t offset,
                   std::vector<std::pair<ResourceId, uint32_t>>* entries, std::string* error) {
    size_t named = 0;
    size_t count = 0;
    if (const char* fault = reader.Directory(offset, &named, &count)) {
        *error = fault;
        return false;
    }
    entries->clear();
    for (size_t i = 0; i < count; ++i) {
        const RawEntry entry = reader.Entry(offset, i);
        ResourceId id;
        if (i < named) {
            if ((entry.name & kHighBit) == 0) {
                *error = "a resource directory counts a numbered entry among its names";
                return false;
            }
            id.isName = true;
            if (!reader.Name(entry.name & ~kHighBit, &id.name)) {
                *error = "a resource name lies outside the resource section";
                return false;
            }
        } else {
            if ((entry.name & kHighBit) != 0 || entry.name > 0xFFFF) {
                *error = "a resource directory counts a named entry among its numbers";
                return false;
            }
            id.number = static_cast<uint16_t>(entry.name);
        }
        if (!entries->empty() && !(entries->back().first < id)) {
            *error = "the entries of a resource directory are not in ascending order";
            return false;
        }
        entries->emplace_back(std::move(id), entry.target);
    }
    return true;
}

// A resource's data entry and its data, which lie inside the section
// loaded at sectionRva.
bool ReadData(const TreeReader& reader, uint32_t sectionRva, uint32_t offset, Resource* resource,
              std::string* error) {
    ResourceDataEntry entry;
    if (!reader.DataEntry(offset, &entry)) {
        *error = "a resource data entry lies outside the resource section";
        return false;
    }
    if (entry.rva < sectionRva || !reader.Has(entry.rva - sectionRva, entry.size)) {
        *error = "a resource's data lies outside the resource section";
        return false;
    }
    resource->codePage = entry.codePage;
    const uint8_t* data = reader.At(entry.rva - sectionRva);
    resource->data.assign(data, data + entry.size);
    return true;
}

// The first entry of the directory at offset that match accepts: its
// OffsetToData, and how many entries the directory has. False when none
// matches or the directory does not lie inside.
template <typename Match>
bool FirstEntry(const TreeReader& reader, uint32_t offset, Match match, uint32_t* target,
                size_t* count) {
    size_t named = 0;
    if (reader.Directory(offset, &named, count) != nullptr) return false;
    for (size_t i = 0; i < *count; ++i) {
        const RawEntry entry = reader.Entry(offset, i);
        if (match(entry.name)) {
            *target = entry.target;
            return true;
        }
    }
    return false;
}

// Whether units spell ascii in any ASCII case.
bool EqualsAsciiAnyCase(const std::u16string& units, const char* ascii) {
    size_t i = 0;
    for (; i < units.size(); ++i) {
        if (ascii[i] == '\0' || units[i] > 0x7F ||
            std::toupper(static_cast<unsigned char>(units[i])) !=
                std::toupper(static_cast<unsigned char>(ascii[i]))) {
            return false;
        }
    }
    return ascii[i] == '\0';
}

// The subdirectory an entry leads to; the first two levels hold only those.
bool Subdirectory(uint32_t offsetToData, uint32_t* offset, std::string* error) {
    if ((offsetToData & kHighBit) == 0) {
        *error = "a resource directory holds data where a subdirectory belongs";
        return false;
    }
    *offset = offsetToData & ~kHighBit;
    return true;
}

size_t Align(size_t n, size_t to) { return (n + to - 1) / to * to; }

void PutU16(std::vector<uint8_t>* out, size_t at, uint16_t v) { WriteLE16(out->data() + at, v); }
void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t v) { WriteLE32(out->data() + at, v); }

}  // namespace

bool ParseResourceTree(const uint8_t* section, size_t sectionSize, uint32_t sectionRva,
                       std::vector<Resource>* resources, std::string* error) {
    const TreeReader reader(section, sectionSize);
    resources->clear();
    // A directory reached twice (entries sharing a subdirectory, or a loop)
    // multiplies what lies below it: N entries to one directory of N, to one
    // of N, are N^3 resources from a few KiB. A tree a linker wrote reaches
    // each directory once.
    std::set<uint32_t> reached = {0};
    const auto enter = [&](uint32_t offsetToData, uint32_t* offset) {
        if (!Subdirectory(offsetToData, offset, error)) return false;
        if (!reached.insert(*offset).second) {
            *error = "a resource directory is reached twice";
            return false;
        }
        return true;
    };
    size_t bytes = 0;
    std::vector<std::pair<ResourceId, uint32_t>> types, names, languages;
    if (!ReadDirectory(reader, 0, &types, error)) return false;
    for (const auto& type : types) {
        uint32_t typeDir = 0;
        if (!enter(type.second, &typeDir) || !ReadDirectory(reader, typeDir, &names, error)) {
            return false;
        }
        for (const auto& name : names) {
            uint32_t nameDir = 0;
            if (!enter(name.second, &nameDir) ||
                !ReadDirectory(reader, nameDir, &languages, error)) {
                return false;
            }
            for (const auto& language : languages) {
                if (language.first.isName) {
                    *error = "a resource's language is a name, not a number";
                    return false;
                }
                if ((language.second & kHighBit) != 0) {
                    *error = "a resource tree is deeper than type, name and language";
                    return false;
                }
                if (resources->size() >= kMaxResources) {
                    *error = "the resource tree holds more than " + std::to_string(kMaxResources) +
                             " resources";
                    return false;
                }
                Resource r;
                r.type = type.first;
                r.name = name.first;
                r.language = language.first.number;
                if (!ReadData(reader, sectionRva, language.second, &r, error)) return false;
                bytes += r.data.size();
                if (bytes > kMaxResourceBytes) {
                    *error = "the resources' data come to more than " +
                             std::to_string(kMaxResourceBytes >> 20) + " MiB";
                    return false;
                }
                resources->push_back(std::move(r));
            }
        }
    }
    return true;
}

ResourceLookup FindResourceEntry(const uint8_t* tree, size_t size, uint16_t type,
                                 const char* name, ResourceDataEntry* entry) {
    const TreeReader reader(tree, size);
    size_t count = 0;
    uint32_t typeDir = 0;
    if (!FirstEntry(reader, 0, [&](uint32_t id) { return id == type; }, &typeDir, &count) ||
        (typeDir & kHighBit) == 0) {
        return ResourceLookup::Missing;
    }
    uint32_t nameDir = 0;
    std::u16string units;
    const auto named = [&](uint32_t id) {
        return (id & kHighBit) != 0 && reader.Name(id & ~kHighBit, &units) &&
               EqualsAsciiAnyCase(units, name);
    };
    if (!FirstEntry(reader, typeDir & ~kHighBit, named, &nameDir, &count) ||
        (nameDir & kHighBit) == 0) {
        return ResourceLookup::Missing;
    }
    uint32_t data = 0;
    if (!FirstEntry(reader, nameDir & ~kHighBit, [](uint32_t) { return true; }, &data, &count) ||
        (data & kHighBit) != 0) {
        return ResourceLookup::Missing;
    }
    if (count != 1) return ResourceLookup::SeveralLanguages;
    if (!reader.DataEntry(data, entry)) return ResourceLookup::DataEntryOutside;
    return ResourceLookup::Found;
}

std::vector<uint8_t> WriteResourceTree(std::vector<Resource> resources, uint32_t sectionRva) {
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type)) return a.type < b.type;
        if (!(a.name == b.name)) return a.name < b.name;
        return a.language < b.language;
    });
    // The directories: the root, one per type, one per (type, name).
    struct Directory {
        std::vector<ResourceId> ids;
        std::vector<size_t> targets;  // directories, or resources on the last level
        size_t offset = 0;
    };
    std::vector<Directory> dirs(1);
    size_t typeDir = 0;
    size_t nameDir = 0;
    std::vector<size_t> nameDirs;
    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        if (i == 0 || !(r.type == resources[i - 1].type)) {
            typeDir = dirs.size();
            dirs.emplace_back();
            dirs[0].ids.push_back(r.type);
            dirs[0].targets.push_back(typeDir);
        }
        if (i == 0 || !(r.type == resources[i - 1].type) || !(r.name == resources[i - 1].name)) {
            nameDir = dirs.size();
            dirs.emplace_back();
            nameDirs.push_back(nameDir);
            dirs[typeDir].ids.push_back(r.name);
            dirs[typeDir].targets.push_back(nameDir);
        }
        dirs[nameDir].ids.push_back(ResourceId::Number(r.language));
        dirs[nameDir].targets.push_back(i);
    }
    // Laid out level by level: the root, the type directories, then the
    // name directories (they were made interleaved).
    std::vector<size_t> order{0};
    for (size_t t : dirs[0].targets) order.push_back(t);
    for (size_t n : nameDirs) order.push_back(n);

    size_t at = 0;
    for (size_t d : order) {
        dirs[d].offset = at;
        at += kDirectorySize + dirs[d].ids.size() * kEntrySize;
    }
    const size_t dataEntries = at;
    at += resources.size() * kDataEntrySize;
    // The names, each once.
    std::map<std::u16string, size_t> nameOffsets;
    for (const Directory& d : dirs) {
        for (const ResourceId& id : d.ids) {
            if (id.isName && nameOffsets.emplace(id.name, at).second) at += 2 + id.name.size() * 2;
        }
    }
    std::vector<size_t> dataOffsets;
    for (const Resource& r : resources) {
        at = Align(at, 8);
        dataOffsets.push_back(at);
        at += r.data.size();
    }
    std::vector<uint8_t> out(Align(at, 8), 0);

    for (size_t d : order) {
        const Directory& dir = dirs[d];
        const size_t named = static_cast<size_t>(
            std::count_if(dir.ids.begin(), dir.ids.end(), [](const ResourceId& id) { return id.isName; }));
        PutU16(&out, dir.offset + kDirNamedCount, static_cast<uint16_t>(named));
        PutU16(&out, dir.offset + kDirIdCount, static_cast<uint16_t>(dir.ids.size() - named));
        const bool leaves = std::find(nameDirs.begin(), nameDirs.end(), d) != nameDirs.end();
        for (size_t i = 0; i < dir.ids.size(); ++i) {
            const size_t entry = dir.offset + kDirectorySize + i * kEntrySize;
            const ResourceId& id = dir.ids[i];
            PutU32(&out, entry + kEntryName,
                   id.isName ? kHighBit | static_cast<uint32_t>(nameOffsets[id.name]) : id.number);
            const size_t target = dir.targets[i];
            PutU32(&out, entry + kEntryTarget,
                   leaves ? static_cast<uint32_t>(dataEntries + target * kDataEntrySize)
                          : kHighBit | static_cast<uint32_t>(dirs[target].offset));
        }
    }
    for (const auto& name : nameOffsets) {
        PutU16(&out, name.second, static_cast<uint16_t>(name.first.size()));
        for (size_t i = 0; i < name.first.size(); ++i) {
            PutU16(&out, name.second + 2 + i * 2, static_cast<uint16_t>(name.first[i]));
        }
    }
    for (size_t i = 0; i < resources.size(); ++i) {
        const size_t entry = dataEntries + i * kDataEntrySize;
        PutU32(&out, entry + kDataRva, sectionRva + static_cast<uint32_t>(dataOffsets[i]));
        PutU32(&out, entry + kDataSize, static_cast<uint32_t>(resources[i].data.size()));
        PutU32(&out, entry + kDataCodePage, resources[i].codePage);
        std::copy(resources[i].data.begin(), resources[i].data.end(), out.begin() + dataOffsets[i]);
    }
    return out;
}

}  // namespace sfx::pack
