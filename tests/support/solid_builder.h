// Builds installers with the solid payload (format version 7) for tests,
// without an encoder: the streams are raw LZMA2 made of stored chunks, which
// the stub's decoder reads like any other. Identical contents in one stream
// are stored once, the later file naming the earlier one, as the packer does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/solid_table.h"
#include "pack/installer.h"

namespace sfx::test {

struct SolidFile {
    std::string name;  // path prefix included, backslashes
    std::string content;
    uint32_t dosDateTime = 0x709B22A8;  // 1997-05-08 14:04:54
    uint8_t attributes = 0x20;
    int stream = kSolidOtherStream;  // files of stream 0 must come first
};

struct SolidLayout {
    size_t tableOffset = 0;              // from PayloadOffset: the head's end
    size_t streamOffset[kSolidStreamCount] = {};  // from PayloadOffset
    size_t streamSize[kSolidStreamCount] = {};
    int32_t totalChunks = 0;
};

// A raw LZMA2 stream of stored chunks holding data (no bytes at all for none).
std::vector<uint8_t> StoredLzma2(const std::string& data);

// Head, table and streams; stream 0 carries the x86 filter's mark (its data
// must hold no E8 or E9 byte, which the filter would change).
std::vector<uint8_t> SolidPayloadBytes(const std::vector<SolidFile>& files, SolidLayout* layout = nullptr);

// The installer on the stub as built (Windows builds), with FormatVersion 7.
std::vector<uint8_t> SolidInstallerBytes(const pack::InstallerSettings& settings,
                                         const std::vector<SolidFile>& files, SolidLayout* layout = nullptr);

// Recomputes the head's TableCrc after a test changed the head or table of
// the payload that starts at payloadOffset in image.
void FixSolidTableCrc(std::vector<uint8_t>* image, size_t payloadOffset);

}  // namespace sfx::test
