// Writing the solid payload (format/solid_table.h) of a list of files: each
// file read once for its CRC-32 and its kind (an x86 or x86-64 PE image goes
// to the filtered stream), byte-identical files stored once, the rest
// ordered so that similar files sit together, the streams compressed side by
// side (one of them cut in two pieces when that evens out the work of two
// cores), then head, table and streams written in one go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pack/write/solid_codec.h"

namespace sfx::pack {

// A file as it goes into the payload.
struct SolidSource {
    std::string name;      // the record name as stored (path prefix, code page)
    std::string path;      // where it is read from, for messages
    uint64_t size = 0;     // as listed; a file that changes while packed is refused
    uint32_t dosDateTime = 0;
    uint8_t attributes = 0x20;
};

// The defaults, measured with bench/pack/solid_settings.cpp and xz on the
// benchmark payload's streams (docs/benchmarks.md): the presets from 6 up
// differ only in the dictionary, which the format fixes anyway. Code loses
// little to a shallow search (depth 4 instead of 16: 0.55 of the time for
// 5 % more bytes) and much to a cut (libraries share code all through the
// stream: 18 % to 25 % more); text the other way round (a cut: 0.5 %; depth
// 8: 8 %), and a nice length of 32 takes it 0.8 to 0.9 of the time for 1.4 %.
struct SolidPackSettings {
    unsigned threads = 2;        // pieces compressed at once
    uint32_t preset = 6;         // liblzma preset for both streams
    uint32_t niceLength = 32;    // the other stream's; 0: the preset's (64)
    uint32_t depth = 16;         // the other stream's match finder search depth; 0: the preset's
    uint32_t x86NiceLength = 0;  // the PE stream's
    uint32_t x86Depth = 4;       // the PE stream's
    uint32_t x86Work = 50;       // the PE stream's work per byte, in percent of the other's
    uint64_t minPiece = 1u << 20;      // no piece is cut off smaller
    uint64_t x86CutFrom = 64u << 20;   // the PE stream is cut only from this size
};

// Where a stream is cut: stream's bytes from at on (at > 0) form a second
// piece; at 0 no stream is cut.
struct SolidCut {
    int stream = 0;
    uint64_t at = 0;
};

// The cut (one at most) that evens out two lanes of work, given the bytes
// each stream compresses (its stored tail aside): none when the larger
// stream's work is at most 55 % of the whole, when a piece would be smaller
// than minPiece, or when it is the PE stream and smaller than x86CutFrom.
// It depends on the sizes and settings only, never on the threads, so the
// bytes do not either. The PE stream's cut moves on to where the filter
// allows it (IsCleanX86Cut).
SolidCut PlanSolidCut(const uint64_t coded[2], const SolidPackSettings& settings);

// Opens file index for reading (binary); nullptr with *error set on failure.
using OpenSourceFn = std::function<std::FILE*(size_t index, std::string* error)>;
// Appends bytes to the installer.
using PayloadWriteFn = std::function<bool(const uint8_t* data, size_t size, std::string* error)>;

struct SolidPayloadSummary {
    uint64_t payloadSize = 0;  // head, table and streams
    int32_t chunks = 0;        // TotalChunks of the block
    size_t duplicates = 0;     // files stored as references to identical ones
    uint64_t packed[2] = {0, 0};
    uint64_t unpacked[2] = {0, 0};
    uint64_t cuts[2] = {0, 0};  // where a stream was cut in two; 0: whole
};

// Whether the first bytes of a file (at least the first 4 KiB, or all of a
// shorter file) are those of a PE image for x86 or x86-64.
bool IsX86PeImage(const uint8_t* head, size_t size);

// The order entries are written in. kinds[i]: 0 for the filtered stream, 1
// for the other, 2 for the other stream's stored tail (already-compressed
// files); original[i]: kSolidNoOriginal, or the index of an earlier file (in
// names' order) with the same bytes. Content by kind, each kind grouped by
// extension, then file name, then name; each duplicate right behind its
// original.
std::vector<size_t> SolidEntryOrder(const std::vector<std::string>& names,
                                    const std::vector<uint8_t>& kinds,
                                    const std::vector<uint32_t>& original);

// Writes the payload of files (at least one; at most maxPayload bytes in
// all) through write. progress, when set, is called on the calling thread
// with the bytes of source files read so far (twice over: once when
// checked, once when compressed, so it counts to twice the total).
bool WriteSolidPayload(const std::vector<SolidSource>& files, const SolidPackSettings& settings,
                       const OpenSourceFn& open, const PayloadWriteFn& write, uint64_t maxPayload,
                       const std::function<void(uint64_t done, uint64_t total)>& progress,
                       SolidPayloadSummary* summary, std::string* error);

}  // namespace sfx::pack
