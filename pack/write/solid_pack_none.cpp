// Builds without liblzma: the solid payload cannot be written (it is read
// all the same, by pack/read with the stub's own decoder).
#include "pack/write/solid_pack.h"

namespace sfx::pack {

bool CanWriteSolid() { return false; }

bool WriteSolidItems(const std::vector<Item>&, const PackOptions&, Sink*, int64_t, PackProgress*,
                     SolidTotals*, std::string* error) {
    *error = kNoSolidWriter;
    return false;
}

}  // namespace sfx::pack
