// The plan of a pack: each source file as the record it becomes (its name
// in the installer's code page, its member name, its time, whether it is
// streamed), refused when the format or Windows cannot hold it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/write/pack_options.h"
#include "pack/write/source_tree.h"

namespace sfx::pack {

// One file as it becomes a record.
struct Item {
    const SourceFile* file = nullptr;
    std::string name;      // record name: path prefix and relative name, in the code page
    std::string relative;  // the relative name alone, in the code page
    std::string member;    // member name: the name's last part
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    bool streamed = false;  // deflated while it is written, not by a worker
};

// The record a file becomes.
bool MakeItem(const SourceFile& f, const PackOptions& options, Item* item, std::string* error);
bool MakeItems(const std::vector<SourceFile>& files, const PackOptions& options,
               std::vector<Item>* items, std::string* error);

}  // namespace sfx::pack
