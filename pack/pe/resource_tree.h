// The one reader and writer of PE resource trees: a resource section read
// whole into a list of resources (to update and write back in one
// deterministic layout), or one resource looked up on its path alone, with
// every offset checked either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

// A type or name of a resource: a number, or a string of UTF-16 units.
struct ResourceId {
    bool isName = false;
    uint16_t number = 0;
    std::u16string name;

    static ResourceId Number(uint16_t n) { return ResourceId{false, n, {}}; }
};
bool operator==(const ResourceId& a, const ResourceId& b);
// The order of a resource directory: names first (by their units), then
// numbers ascending. The loader searches the entries in this order.
bool operator<(const ResourceId& a, const ResourceId& b);

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    std::vector<uint8_t> data;
};

// The size of a resource directory's header: a tree's root takes at least this.
constexpr size_t kResourceDirectorySize = 16;

// Resource types used here.
constexpr uint16_t kRtIcon = 3;
constexpr uint16_t kRtGroupIcon = 14;
constexpr uint16_t kRtVersion = 16;
constexpr uint16_t kRtManifest = 24;

// Reads the tree of a resource section whose raw bytes (as far as the file
// holds them) are section, loaded at sectionRva: three levels (type, name,
// language), every offset inside the section, every data block inside it,
// the entries of each directory in the loader's order. Fails with a
// sentence naming the first fault.
bool ParseResourceTree(const uint8_t* section, size_t sectionSize, uint32_t sectionRva,
                       std::vector<Resource>* resources, std::string* error);

// A resource's data entry: where its data lies in memory, and their code page.
struct ResourceDataEntry {
    uint32_t rva = 0;
    uint32_t size = 0;
    uint32_t codePage = 0;
};

enum class ResourceLookup { Found, Missing, SeveralLanguages, DataEntryOutside };

// Looks up one resource in the tree whose root lies at tree (size bytes
// from there on), walking only the path to it as the loader does: the
// first entry numbered type, below it the first entry whose name is name
// in any ASCII case, below that its one language. The rest of the tree, its
// order and where else it points are not looked at, so a tree that is odd
// elsewhere still yields the resource; every offset on the path is checked
// against size. Missing when the path breaks off or ends in a directory.
ResourceLookup FindResourceEntry(const uint8_t* tree, size_t size, uint16_t type,
                                 const char* name, ResourceDataEntry* entry);

// The section for resources (any order in, sorted on the way) loaded at
// sectionRva: the directories, then the data entries, then the names, then
// the data blocks, each on an 8-byte boundary. Time stamps are zero, so the
// same resources give the same bytes.
std::vector<uint8_t> WriteResourceTree(std::vector<Resource> resources, uint32_t sectionRva);

}  // namespace sfx::pack
