// Packing the planned items as the solid payload (--compression lzma): the
// packer's side of pack/write/solid_payload, behind the stub, with the
// totals the configuration block needs. Builds without liblzma (the mingw
// ones) have only CanWriteSolid, which says no.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/write/pack_options.h"
#include "pack/write/pack_plan.h"
#include "pack/write/sink.h"

namespace sfx::pack {

// Whether this build can write the solid payload, and why not.
bool CanWriteSolid();
constexpr const char* kNoSolidWriter =
    "this build of sfxpack cannot write LZMA payloads (it has no liblzma); it reads them";

struct SolidTotals {
    int64_t end = 0;     // the installer's size: stub and payload
    int64_t chunks = 0;  // TotalChunks
};

// Writes the solid payload of items through out, which stands at stubSize
// (the stub is written). Progress is reported through options.progress.
bool WriteSolidItems(const std::vector<Item>& items, const PackOptions& options, Sink* out,
                     int64_t stubSize, PackProgress* progress, SolidTotals* totals,
                     std::string* error);

}  // namespace sfx::pack
