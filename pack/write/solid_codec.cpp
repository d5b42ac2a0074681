/*
 * Turns input pulled from callbacks into raw LZMA2 streams in memory, joins such streams, and
 * decodes one again. The encoder and the decoder both take their filter chain from MakeChain, so
 * equal settings give matching chains. Parallel runs work on independent jobs, each with its own
 * output and error, and the pieces are joined afterwards in stream order. Joining rests on the end
 * mark: a stream that is not empty ends with 0x00, which is taken off before more chunks follow.
 */
#include "pack/write/solid_codec.h"

#include <lzma.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "format/solid_table.h"

namespace sfx::pack {

namespace {

// Size of the input and decoding buffers, and the least by which the encoder's output grows.
constexpr size_t kPiece = 1u << 20;

// Frees liblzma's state on every way out of the coding functions, the early error returns
// included.
struct LzmaStream {
    lzma_stream s = LZMA_STREAM_INIT;
    ~LzmaStream() { lzma_end(&s); }
};

std::string LzmaMessage(lzma_ret r) {
    switch (r) {
        case LZMA_MEM_ERROR: return "out of memory";
        case LZMA_OPTIONS_ERROR: return "unsupported options";
        case LZMA_DATA_ERROR: return "corrupt data";
        case LZMA_BUF_ERROR: return "the data ends too early";
        case LZMA_PROG_ERROR: return "internal error";
        default: return "error " + std::to_string(static_cast<int>(r));
    }
}

// The filter chain of a stream; lzma and bcj hold the options it points to.
bool MakeChain(const SolidStreamSettings& settings, lzma_options_lzma* lzma,
               lzma_options_bcj* bcj, lzma_filter chain[3], std::string* error) {
    if (settings.dictByte > kSolidMaxDictByte) {
        *error = "dictionary byte " + std::to_string(settings.dictByte) + " is too large";
        return false;
    }
    // A preset above 9 is taken as 9, so flag bits such as LZMA_PRESET_EXTREME do not get through.
    if (lzma_lzma_preset(lzma, std::min<uint32_t>(settings.preset, 9)) != 0) {
        *error = "LZMA preset " + std::to_string(settings.preset) + " is not known";
        return false;
    }
    // The preset fills in all options, the dictionary size among them, so the overrides have to
    // come after it.
    lzma->dict_size = Lzma2DictionarySize(settings.dictByte);
    if (settings.niceLength != 0) lzma->nice_len = settings.niceLength;
    if (settings.depth != 0) lzma->depth = settings.depth;
    size_t n = 0;
    *bcj = lzma_options_bcj();
    bcj->start_offset = settings.x86Start;
    // LZMA2 must be the last filter. Without x86 it takes slot 0 and the terminator slot 1, so bcj
    // is filled in but not used.
    if (settings.x86) chain[n++] = {LZMA_FILTER_X86, bcj};
    chain[n++] = {LZMA_FILTER_LZMA2, lzma};
    chain[n] = {LZMA_VLI_UNKNOWN, nullptr};
    return true;
}

}  // namespace

bool EncodeSolidStream(const SolidStreamSettings& settings, const StreamReadFn& read,
                       std::vector<uint8_t>* out, std::string* error) {
    lzma_options_lzma lzma;
    lzma_options_bcj bcj;
    lzma_filter chain[3];
    if (!MakeChain(settings, &lzma, &bcj, chain, error)) return false;
    LzmaStream z;
    lzma_ret r = lzma_raw_encoder(&z.s, chain);
    if (r != LZMA_OK) {
        *error = "cannot start the LZMA encoder: " + LzmaMessage(r);
        return false;
    }
    std::vector<uint8_t> in(kPiece);
    bool end = false;
    // Bytes already in out stay in front. After a failure out still has its enlarged size, with a
    // tail that was never coded, so the caller must discard it.
    size_t start = out->size();
    out->resize(start + kPiece);
    z.s.next_out = out->data() + start;
    z.s.avail_out = kPiece;
    for (;;) {
        if (z.s.avail_in == 0 && !end) {
            size_t got = 0;
            if (!read(in.data(), in.size(), &got, error)) return false;
            // An empty read is the only sign of the end. From then on end stays true, because
            // liblzma wants LZMA_FINISH repeated until it reports LZMA_STREAM_END.
            end = got == 0;
            z.s.next_in = in.data();
            z.s.avail_in = got;
        }
        r = lzma_code(&z.s, end ? LZMA_FINISH : LZMA_RUN);
        if (r == LZMA_STREAM_END) break;
        if (r != LZMA_OK) {
            *error = "LZMA encoder: " + LzmaMessage(r);
            return false;
        }
        // Growing by half keeps the copying low for large outputs: 4 MiB become 6 MiB. The resize
        // may move the buffer, so next_out is set anew, at the first unused byte.
        if (z.s.avail_out == 0) {
            const size_t used = out->size();
            out->resize(used + std::max(kPiece, used / 2));
            z.s.next_out = out->data() + used;
            z.s.avail_out = out->size() - used;
        }
    }
    // Cuts off the part of the buffer the encoder did not fill.
    out->resize(out->size() - z.s.avail_out);
    return true;
}

bool IsCleanX86Cut(const uint8_t before[5]) {
    for (int i = 0; i < 5; ++i) {
        // Clearing the low bit matches both opcodes in one test: E8 and E9 give E8, while EA stays
        // EA.
        if ((before[i] & 0xFE) == 0xE8) return false;
    }
    return true;
}

bool AppendSolidPiece(const std::vector<uint8_t>& piece, std::vector<uint8_t>* stream,
                      std::string* error) {
    // A first chunk that resets the dictionary: stored (0x01) or LZMA (0xE0 and up).
    if (piece.size() < 2 || (piece[0] != 0x01 && piece[0] < 0xE0) || piece.back() != 0x00) {
        *error = "a piece of the stream is not a whole LZMA2 stream";
        return false;
    }
    // The check above looks at the first and last bytes only and does not parse the chunks
    // between. All checks come before the first change, so a refused piece leaves the stream as it
    // was.
    if (!stream->empty()) {
        if (stream->back() != 0x00) {
            *error = "the stream does not end with its end mark";
            return false;
        }
        stream->pop_back();
    }
    stream->insert(stream->end(), piece.begin(), piece.end());
    return true;
}

bool AppendStoredChunks(const StreamReadFn& storedRead, std::vector<uint8_t>* out,
                        std::string* error) {
    constexpr size_t kStoredChunk = 1u << 16;  // the most an LZMA2 chunk stores
    if (!out->empty()) {
        if (out->back() != 0x00) {
            *error = "the stream does not end with its end mark";
            return false;
        }
        out->pop_back();
    }
    // Tested after the end mark is gone, so a stream that held nothing but its end mark also
    // starts with a dictionary reset.
    bool dictionaryReset = out->empty();
    std::vector<uint8_t> chunk(kStoredChunk);
    for (;;) {
        size_t got = 0;
        // A chunk holds what one read returns, read on until the chunk is full.
        while (got < kStoredChunk) {
            size_t n = 0;
            if (!storedRead(chunk.data() + got, kStoredChunk - got, &n, error)) return false;
            if (n == 0) break;
            got += n;
        }
        // Input that ends exactly on a chunk border gets no further chunk: the size field holds
        // the size minus one and cannot express zero.
        if (got == 0) break;
        out->push_back(dictionaryReset ? 0x01 : 0x02);
        // The size minus one, high byte first: 300 bytes give 01 2B, a full 65536 give FF FF.
        out->push_back(static_cast<uint8_t>((got - 1) >> 8));
        out->push_back(static_cast<uint8_t>(got - 1));
        out->insert(out->end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        dictionaryReset = false;
        // A short chunk means the inner loop has already seen the empty read that ends the input.
        if (got < kStoredChunk) break;
    }
    out->push_back(0x00);
    return true;
}

bool EncodeSolidStreams(std::vector<SolidStreamJob>* jobs, unsigned threads, std::string* error) {
    // A worker's exception (out of memory) becomes its job's error.
    auto run = [](SolidStreamJob* job) {
        // An exception that left a thread's function would end the process, so it is caught inside
        // the job.
        try {
            // A missing callback counts as success. The stored chunks come second because they go
            // behind the end of what read produced, and they are skipped when that failed.
            job->ok = (!job->read ||
                       EncodeSolidStream(job->settings, job->read, &job->packed, &job->error)) &&
                      (!job->storedRead ||
                       AppendStoredChunks(job->storedRead, &job->packed, &job->error));
        } catch (const std::exception& e) {
            job->ok = false;
            job->error = std::string("compressing failed: ") + e.what();
        }
    };
    if (threads <= 1 || jobs->size() <= 1) {
        for (SolidStreamJob& job : *jobs) run(&job);
    } else {
        // Jobs are taken in order by up to threads workers; each job's bytes
        // are its own, whoever runs it.
        std::vector<std::thread> workers;
        const size_t count = std::min<size_t>(threads, jobs->size());
        // Each fetch_add hands out an index once, so no two workers share a job. A worker stops at
        // its first index past the list.
        std::atomic<size_t> next{0};
        for (size_t t = 0; t < count; ++t) {
            workers.emplace_back([&] {
                for (size_t i; (i = next.fetch_add(1)) < jobs->size();) run(&(*jobs)[i]);
            });
        }
        for (std::thread& w : workers) w.join();
    }
    // Read only after all workers are joined. A failed job does not stop the others, and the error
    // reported is the first in list order, not in time.
    for (SolidStreamJob& job : *jobs) {
        if (!job.ok) {
            *error = job.error;
            return false;
        }
    }
    return true;
}

bool DecodeSolidStream(const SolidStreamSettings& settings, const uint8_t* packed,
                       size_t packedSize, uint64_t unpackedSize, const StreamWriteFn& write,
                       std::string* error) {
    // Two zero sizes are a valid empty stream, for which write is not called; a single zero is a
    // contradiction.
    if (packedSize == 0 || unpackedSize == 0) {
        if (packedSize == 0 && unpackedSize == 0) return true;
        *error = "an empty stream with a size";
        return false;
    }
    lzma_options_lzma lzma;
    lzma_options_bcj bcj;
    lzma_filter chain[3];
    if (!MakeChain(settings, &lzma, &bcj, chain, error)) return false;
    LzmaStream z;
    lzma_ret r = lzma_raw_decoder(&z.s, chain);
    if (r != LZMA_OK) {
        *error = "cannot start the LZMA decoder: " + LzmaMessage(r);
        return false;
    }
    std::vector<uint8_t> buf(kPiece);
    uint64_t done = 0;
    z.s.next_in = packed;
    z.s.avail_in = packedSize;
    for (;;) {
        z.s.next_out = buf.data();
        z.s.avail_out = buf.size();
        // The whole input is there from the start, so LZMA_FINISH is right from the first call.
        r = lzma_code(&z.s, LZMA_FINISH);
        const size_t n = buf.size() - z.s.avail_out;
        // Checked before write, so the callback never gets more than unpackedSize bytes. done
        // never exceeds unpackedSize, so the subtraction cannot wrap.
        if (n > unpackedSize - done) {
            *error = "the stream holds more than its " + std::to_string(unpackedSize) + " bytes";
            return false;
        }
        done += n;
        // Output is handed on before r is looked at, so write may already have received part of a
        // stream that is then refused. The buffer is reused in the next round.
        if (n > 0 && !write(buf.data(), n, error)) return false;
        if (r == LZMA_STREAM_END) break;
        if (r != LZMA_OK) {
            *error = "the stream is damaged: " + LzmaMessage(r);
            return false;
        }
        // No output and no input left while the decoder still reports LZMA_OK means that the end
        // mark was not reached.
        if (n == 0 && z.s.avail_in == 0) {
            *error = "the stream is cut short";
            return false;
        }
    }
    if (z.s.avail_in != 0) {
        *error = "the stream ends " + std::to_string(z.s.avail_in) + " bytes before its size";
        return false;
    }
    if (done != unpackedSize) {
        *error = "the stream holds " + std::to_string(done) + " bytes, not " +
                 std::to_string(unpackedSize);
        return false;
    }
    return true;
}

}  // namespace sfx::pack
