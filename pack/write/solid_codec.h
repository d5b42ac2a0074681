// The solid payload's two streams compressed and expanded with liblzma: raw LZMA2, after
// the x86 branch-call filter for the stream of PE files. A stream is coded in
// one or more pieces, each by its own single-threaded encoder from an empty
// dictionary, so a piece's bytes depend only on its input and settings; the
// pieces run side by side when threads are allowed, which changes the time
// and never the bytes. Pieces joined are one LZMA2 stream: every piece
// starts with a chunk that resets the dictionary, which a decoder accepts
// anywhere in a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sfx::pack {

struct SolidStreamSettings {
    bool x86 = false;          // the branch-call filter before LZMA2
    uint8_t dictByte = 24;     // LZMA2 dictionary byte (format/solid_table.h)
    uint32_t preset = 9;       // liblzma preset 0 to 9: match finder and lengths
    uint32_t niceLength = 0;   // 0: the preset's
    uint32_t depth = 0;        // match finder search depth; 0: the preset's
    uint32_t x86Start = 0;     // where the piece starts in its stream (the filter's addresses)
};

// Whether a stream with the x86 filter may be cut at a place whose five
// bytes before are before[0..4]: when none is an E8 or E9 opcode, no branch
// the filter converts spans the cut, and a filter that continues across it
// is in the state of a new one started there (it forgets opcodes more than
// four bytes back). So a piece filtered on its own, with x86Start set to
// its place, gives the bytes the whole stream's filter would.
bool IsCleanX86Cut(const uint8_t before[5]);

// Appends a piece (a whole raw LZMA2 stream: a first chunk that resets the
// dictionary, its end mark last) to stream, which becomes (or stays) one
// LZMA2 stream ending with the end mark: the end mark between them goes.
bool AppendSolidPiece(const std::vector<uint8_t>& piece, std::vector<uint8_t>* stream,
                      std::string* error);

// Fills buffer with up to capacity next bytes of the stream's input; *got 0
// at the end. On failure it sets *error and returns false.
using StreamReadFn =
    std::function<bool(uint8_t* buffer, size_t capacity, size_t* got, std::string* error)>;

// Compresses everything read returns into out (appended). false with *error
// set when reading or the encoder fails.
bool EncodeSolidStream(const SolidStreamSettings& settings, const StreamReadFn& read,
                       std::vector<uint8_t>* out, std::string* error);

// Appends to a stream whose LZMA2 end mark is its last byte the bytes that
// storedRead returns as LZMA2 chunks stored uncompressed (64 KiB each), and
// the end mark again. Already-compressed files go this way: the match finder
// would spend most of the packing time on them for nothing, and the stub
// copies stored chunks instead of decoding them. An empty stream (no bytes
// in out) gets chunks that reset the dictionary first, as a stream's first
// chunk must. Only for streams without a filter: the filter works on the
// decoded bytes, which stored chunks hold unfiltered.
bool AppendStoredChunks(const StreamReadFn& storedRead, std::vector<uint8_t>* out,
                        std::string* error);

struct SolidStreamJob {
    SolidStreamSettings settings;
    StreamReadFn read;
    StreamReadFn storedRead;  // when set, AppendStoredChunks after read's bytes
    std::vector<uint8_t> packed;  // the result
    std::string error;
    bool ok = false;
};

// Runs the jobs, in parallel up to threads at once (0 or 1: one after the
// other on the calling thread); each free thread takes the next job in the
// list, so the longest should come first. True when all succeeded; else *error is the
// first failed job's error.
bool EncodeSolidStreams(std::vector<SolidStreamJob>* jobs, unsigned threads, std::string* error);

// liblzma's raw decoder with the same chain, the reference the stub's own
// decoder is held to: decodes the packedSize bytes at packed, handing the
// output to write in pieces. The stream must end exactly at packedSize, with
// exactly unpackedSize bytes of output; anything else is refused with
// *error naming what was wrong. sfxpack's reading side and the tests use it.
using StreamWriteFn = std::function<bool(const uint8_t* data, size_t size, std::string* error)>;
bool DecodeSolidStream(const SolidStreamSettings& settings, const uint8_t* packed,
                       size_t packedSize, uint64_t unpackedSize, const StreamWriteFn& write,
                       std::string* error);

}  // namespace sfx::pack
