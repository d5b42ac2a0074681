/*
 * Loads a stub and accepts it only if its configuration resource is found, has the expected size
 * and holds nothing but zeros, so that an installer already packed is not taken as a stub. Faults
 * of the resource search are passed on behind the stub's path.
 */
#include "pack/installer/stub.h"

#include "format/config_block.h"
#include "pack/pe/pe_resource.h"
#include "pack/sys/file.h"

namespace sfx::pack {

bool LoadStub(const std::string& path, std::vector<uint8_t>* stub, std::string* error) {
    // Asking for one byte more than the limit lets a file that is too large show itself by its
    // size, without reading all of it.
    if (!ReadFileHead(path, kMaxStubFileSize + 1, stub, error, "the stub " + path)) return false;
    if (static_cast<int64_t>(stub->size()) > kMaxStubFileSize) {
        *error = "cannot use the stub " + path + ": it is larger than " +
                 std::to_string(kMaxStubFileSize >> 20) + " MiB, which no stub is";
        return false;
    }
    ResourceLocation location;
    if (!FindConfigResource(stub->data(), stub->size(), &location, error)) {
        *error = "cannot use the stub " + path + ": " + *error;
        return false;
    }
    if (location.size != kConfigResourceSize) {
        *error = "cannot use the stub " + path +
                 ": the configuration block placeholder has the wrong size";
        return false;
    }
    for (size_t i = 0; i < location.size; ++i) {
        if ((*stub)[location.fileOffset + i] != 0) {
            *error = "cannot use the stub " + path +
                     ": the configuration block is already written (is it a packed installer?)";
            return false;
        }
    }
    return true;
}

}  // namespace sfx::pack
