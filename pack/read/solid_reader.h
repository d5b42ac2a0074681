// Reading an installer's solid payload (format/solid_table.h) the way the
// stub reads it: the head and the table checked whole, every name split and
// checked before any byte is expanded, then both streams decoded by the
// stub's own LZMA2 and x86 decoders (lzma/; no liblzma, so that sfxpack.exe
// reads the format too), each file's bytes checked against its CRC-32
// before the next one starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "format/record_paths.h"
#include "format/solid_table.h"

namespace sfx::pack {

struct SolidFileInfo {
    uint32_t index = 0;        // in the table, from 0
    SolidEntry entry = {};     // name descrambled
    std::string relativeDir;   // less the path prefix: empty or ending in '\'
    std::string fileName;
};

class SolidPayloadReader {
public:
    // Reads and checks the head and the table of the payload at the block's
    // PayloadOffset in file (not owned), fileSize bytes long, and every name
    // (split by split, as the stub splits them). Faults name the entry.
    bool Open(std::FILE* file, const ConfigBlock& block, int64_t fileSize, SplitPathFn split,
              std::string* error);

    const SolidHead& head() const { return head_; }
    const std::vector<SolidFileInfo>& files() const { return files_; }
    // Just behind the last stream.
    int64_t payloadEnd() const { return payloadEnd_; }

    // Decodes both streams, in table order, handing each content entry's
    // bytes to data in pieces, then calling done once its CRC-32 matched;
    // either may stop the walk by returning false with *error set.
    // Duplicates are not visited: their bytes are their original's.
    using DataFn = std::function<bool(uint32_t index, const uint8_t* bytes, size_t size,
                                      std::string* error)>;
    using DoneFn = std::function<bool(uint32_t index, std::string* error)>;
    bool Expand(const DataFn& data, const DoneFn& done, std::string* error);

private:
    std::FILE* file_ = nullptr;
    int64_t payloadOffset_ = 0;
    int64_t payloadEnd_ = 0;
    SolidHead head_ = {};
    std::vector<SolidFileInfo> files_;
};

// "entry 3 (BIN\A.DLL)": how faults name an entry.
std::string DescribeSolidEntry(const SolidFileInfo& f);

}  // namespace sfx::pack
