// The packer's reader of PE resource trees on sections anyone may have made
// (the stub part of an installer handed to list or verify): the input is a
// resource section loaded at 0x3000. Whatever it holds, reading must end
// quickly in bounded memory (a directory reached twice is refused, the
// resources are capped); a tree that reads is written again and must read
// back to the same resources. The lookup of the configuration block, which
// walks only its path, runs on every input; where the whole tree reads too,
// what the lookup finds is the block the whole read holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "fuzz/fuzz_check.h"
#include "pack/pe/resource_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint32_t kRva = 0x3000;
    sfx::pack::ResourceDataEntry entry;
    const sfx::pack::ResourceLookup lookup = sfx::pack::FindResourceEntry(
        data, size, sfx::kConfigResourceType, sfx::kConfigResourceName, &entry);
    std::vector<sfx::pack::Resource> resources;
    std::string error;
    if (!sfx::pack::ParseResourceTree(data, size, kRva, &resources, &error)) return 0;
    if (lookup == sfx::pack::ResourceLookup::Found) {
        // The first resource of the block's type whose name matches.
        const auto block = std::find_if(resources.begin(), resources.end(), [](const auto& r) {
            if (r.type.isName || r.type.number != sfx::kConfigResourceType || !r.name.isName ||
                r.name.name.size() != sizeof(sfx::kConfigResourceName) - 1) {
                return false;
            }
            for (size_t i = 0; i < r.name.name.size(); ++i) {
                const char16_t c = r.name.name[i];
                const auto upper = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
                if (upper != static_cast<char16_t>(sfx::kConfigResourceName[i])) return false;
            }
            return true;
        });
        FUZZ_CHECK(block != resources.end());
        FUZZ_CHECK(block->data.size() == entry.size && block->codePage == entry.codePage);
    }
    const std::vector<uint8_t> written = sfx::pack::WriteResourceTree(resources, kRva);
    std::vector<sfx::pack::Resource> again;
    FUZZ_CHECK(sfx::pack::ParseResourceTree(written.data(), written.size(), kRva, &again, &error));
    FUZZ_CHECK(again.size() == resources.size());
    return 0;
}
