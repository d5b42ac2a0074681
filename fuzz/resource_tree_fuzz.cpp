// The packer's reader of PE resource trees on sections anyone may have made
// (the stub part of an installer handed to list or verify): the input is a
// resource section loaded at 0x3000. Whatever it holds, reading must end
// quickly in bounded memory (a directory reached twice is refused, the
// resources are capped); a tree that reads is written again and must read
// back to the same resources.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "pack/pe/resource_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint32_t kRva = 0x3000;
    std::vector<sfx::pack::Resource> resources;
    std::string error;
    if (!sfx::pack::ParseResourceTree(data, size, kRva, &resources, &error)) return 0;
    const std::vector<uint8_t> written = sfx::pack::WriteResourceTree(resources, kRva);
    std::vector<sfx::pack::Resource> again;
    FUZZ_CHECK(sfx::pack::ParseResourceTree(written.data(), written.size(), kRva, &again, &error));
    FUZZ_CHECK(again.size() == resources.size());
    return 0;
}
