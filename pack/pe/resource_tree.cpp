#include "pack/pe/resource_tree.h"

#include <algorithm>
#include <map>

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

constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectorySize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;

class SectionReader {
public:
    SectionReader(const uint8_t* data, size_t size, uint32_t rva)
        : data_(data), size_(size), rva_(rva) {}

    bool Has(size_t offset, size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    uint32_t U32(size_t offset) const { return ReadLE32u(data_ + offset); }
    uint16_t U16(size_t offset) const { return ReadLE16(data_ + offset); }

    bool ReadName(uint32_t offset, std::u16string* name, std::string* error) const {
        if (!Has(offset, 2) || !Has(offset + 2, static_cast<size_t>(U16(offset)) * 2)) {
            *error = "a resource name lies outside the resource section";
            return false;
        }
        name->clear();
        for (size_t i = 0; i < U16(offset); ++i) {
            name->push_back(static_cast<char16_t>(U16(offset + 2 + i * 2)));
        }
        return true;
    }

    // The entries of the directory at offset: their ids and OffsetToData.
    bool ReadDirectory(uint32_t offset, std::vector<std::pair<ResourceId, uint32_t>>* entries,
                       std::string* error) const {
        if (!Has(offset, kDirectorySize)) {
            *error = "a resource directory lies outside the resource section";
            return false;
        }
        const size_t named = U16(offset + 12);
        const size_t count = named + U16(offset + 14);
        if (!Has(offset + kDirectorySize, count * kEntrySize)) {
            *error = "a resource directory's entries run past the resource section";
            return false;
        }
        entries->clear();
        for (size_t i = 0; i < count; ++i) {
            const size_t at = offset + kDirectorySize + i * kEntrySize;
            const uint32_t nameField = U32(at);
            ResourceId id;
            if (i < named) {
                if ((nameField & kHighBit) == 0) {
                    *error = "a resource directory counts a numbered entry among its names";
                    return false;
                }
                id.isName = true;
                if (!ReadName(nameField & ~kHighBit, &id.name, error)) return false;
            } else {
                if ((nameField & kHighBit) != 0 || nameField > 0xFFFF) {
                    *error = "a resource directory counts a named entry among its numbers";
                    return false;
                }
                id.number = static_cast<uint16_t>(nameField);
            }
            if (!entries->empty() && !(entries->back().first < id)) {
                *error = "the entries of a resource directory are not in ascending order";
                return false;
            }
            entries->emplace_back(std::move(id), U32(at + 4));
        }
        return true;
    }

    bool ReadData(uint32_t offset, Resource* resource, std::string* error) const {
        if (!Has(offset, kDataEntrySize)) {
            *error = "a resource data entry lies outside the resource section";
            return false;
        }
        const uint32_t rva = U32(offset);
        const uint32_t size = U32(offset + 4);
        if (rva < rva_ || !Has(rva - rva_, size)) {
            *error = "a resource's data lies outside the resource section";
            return false;
        }
        resource->codePage = U32(offset + 8);
        resource->data.assign(data_ + (rva - rva_), data_ + (rva - rva_) + size);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    uint32_t rva_;
};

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
    const SectionReader reader(section, sectionSize, sectionRva);
    resources->clear();
    std::vector<std::pair<ResourceId, uint32_t>> types, names, languages;
    if (!reader.ReadDirectory(0, &types, error)) return false;
    for (const auto& type : types) {
        uint32_t typeDir = 0;
        if (!Subdirectory(type.second, &typeDir, error) ||
            !reader.ReadDirectory(typeDir, &names, error)) {
            return false;
        }
        for (const auto& name : names) {
            uint32_t nameDir = 0;
            if (!Subdirectory(name.second, &nameDir, error) ||
                !reader.ReadDirectory(nameDir, &languages, error)) {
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
                Resource r;
                r.type = type.first;
                r.name = name.first;
                r.language = language.first.number;
                if (!reader.ReadData(language.second, &r, error)) return false;
                resources->push_back(std::move(r));
            }
        }
    }
    return true;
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
        PutU16(&out, dir.offset + 12, static_cast<uint16_t>(named));
        PutU16(&out, dir.offset + 14, static_cast<uint16_t>(dir.ids.size() - named));
        const bool leaves = std::find(nameDirs.begin(), nameDirs.end(), d) != nameDirs.end();
        for (size_t i = 0; i < dir.ids.size(); ++i) {
            const size_t entry = dir.offset + kDirectorySize + i * kEntrySize;
            const ResourceId& id = dir.ids[i];
            PutU32(&out, entry,
                   id.isName ? kHighBit | static_cast<uint32_t>(nameOffsets[id.name]) : id.number);
            const size_t target = dir.targets[i];
            PutU32(&out, entry + 4,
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
        PutU32(&out, entry, sectionRva + static_cast<uint32_t>(dataOffsets[i]));
        PutU32(&out, entry + 4, static_cast<uint32_t>(resources[i].data.size()));
        PutU32(&out, entry + 8, resources[i].codePage);
        std::copy(resources[i].data.begin(), resources[i].data.end(), out.begin() + dataOffsets[i]);
    }
    return out;
}

}  // namespace sfx::pack
