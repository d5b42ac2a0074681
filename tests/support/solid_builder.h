// Builds installers with the solid payload (format version 7) for tests,
// without an encoder: the streams are raw LZMA2 made of stored chunks, which
// the stub's decoder reads like any other. Identical contents in one stream
// are stored once, the later file naming the earlier one, as the packer does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/solid_table.h"
#include "pack/installer/settings.h"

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

// Packed streams made elsewhere, in place of the stored chunks: each the
// raw stream of its files' contents in table order (no duplicates), with its
// LZMA2 dictionary byte.
struct PackedStreams {
    std::vector<uint8_t> bytes[kSolidStreamCount];
    uint8_t dictByte[kSolidStreamCount] = {0, 0};
};

// Head, table and streams; stream 0 carries the x86 filter's mark (stored
// chunks of it must hold no E8 or E9 byte, which the filter would change).
std::vector<uint8_t> SolidPayloadBytes(const std::vector<SolidFile>& files, SolidLayout* layout = nullptr,
                                       const PackedStreams* packed = nullptr);

// The installer on the stub as built (Windows builds), with FormatVersion 7.
std::vector<uint8_t> SolidInstallerBytes(const pack::InstallerSettings& settings,
                                         const std::vector<SolidFile>& files, SolidLayout* layout = nullptr,
                                         const PackedStreams* packed = nullptr);

// tests/fixtures/solid/streams.bin, packed by liblzma (its make-streams.py):
// stream 0 is SolidFixtureCode(40000) through the x86 filter and LZMA2,
// stream 1 SolidFixtureText(60000) through LZMA2, both with a 4 KiB
// dictionary. The two functions make the same contents as the script.
PackedStreams SolidFixtureStreams();
std::string SolidFixtureCode(size_t size);
std::string SolidFixtureText(size_t size);

// Recomputes the head's TableCrc after a test changed the head or table of
// the payload that starts at payloadOffset in image.
void FixSolidTableCrc(std::vector<uint8_t>* image, size_t payloadOffset);

}  // namespace sfx::test
