/*
 * Compresses bytes to raw deflate streams, with libdeflate where it is built in and asked for, and
 * otherwise with zlib. Whole buffers go through DeflateIfSmaller, which gives up unless the stream
 * is shorter than its input, or DeflateWith, which makes room for a stream that grows.
 * StreamDeflater takes input in pieces and uses zlib in either build, since libdeflate works only
 * on whole buffers.
 */
#include "pack/write/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

#ifdef SFX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace sfx::pack {

namespace {

// zlib's levels end at 9, so a higher level meant for libdeflate is lowered to that.
int ZlibLevel(int level) { return std::clamp(level, 1, 9); }

// zlib's deflate over the whole buffer into at most limit bytes. Returns the
// number of bytes written, or 0 when the stream did not fit.
size_t ZlibDeflate(const uint8_t* content, size_t size, int level, std::vector<uint8_t>* out,
                   size_t limit) {
    z_stream z = {};
    // Negative window bits ask for raw deflate with a 32 KB window, without zlib's header and
    // checksum.
    if (deflateInit2(&z, ZlibLevel(level), Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return 0;
    }
    out->resize(limit);
    z.next_in = const_cast<Bytef*>(content);
    z.next_out = out->data();
    size_t inLeft = size;
    size_t outLeft = limit;
    int rc = Z_OK;
    // avail_in and avail_out are 32 bits wide: feed in pieces.
    for (;;) {
        const auto inPiece = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
        const auto outPiece = static_cast<uInt>(std::min<size_t>(outLeft, 1u << 30));
        z.avail_in = inPiece;
        z.avail_out = outPiece;
        // Z_FINISH is passed only once all the remaining input is in this piece; given earlier, it
        // would end the stream too soon. With 2.5 GiB of input and room enough, the pieces are 1,
        // 1 and 0.5 GiB, and only the last one finishes.
        rc = deflate(&z, inLeft == inPiece ? Z_FINISH : Z_NO_FLUSH);
        inLeft -= inPiece - z.avail_in;
        outLeft -= outPiece - z.avail_out;
        // Z_BUF_ERROR is not fatal, as the next round may offer more input or room. When the limit
        // is used up the loop ends, and unless the stream ended with that very byte the result is
        // 0.
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR) || outLeft == 0) break;
    }
    const size_t written = limit - outLeft;
    deflateEnd(&z);
    return rc == Z_STREAM_END ? written : 0;
}

#ifdef SFX_HAVE_LIBDEFLATE
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per thread, kept for the thread's life: allocating one for
// the higher levels costs more than compressing a small file.
libdeflate_compressor* ThreadCompressor(int level) {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    thread_local int compressorLevel = 0;
    // A change of level replaces the compressor, so a pointer returned earlier on this thread is
    // dead after that. The thread keeps ownership; callers must not free it.
    if (!compressor || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = level;
    }
    return compressor.get();
}
#endif

}  // namespace

bool HaveLibdeflate() {
#ifdef SFX_HAVE_LIBDEFLATE
    return true;
#else
    return false;
#endif
}

DeflateEngine DefaultEngine() {
    return HaveLibdeflate() ? DeflateEngine::Libdeflate : DeflateEngine::Zlib;
}

const char* EngineName(DeflateEngine engine) {
    return engine == DeflateEngine::Libdeflate ? "libdeflate" : "zlib";
}

bool DeflateIfSmaller(DeflateEngine engine, const uint8_t* content, size_t size, int level,
                      std::vector<uint8_t>* out) {
    // Keeps size - 1 from wrapping round for empty input; for a single byte it would leave no room
    // at all.
    if (size < 2) return false;
    level = std::clamp(level, kMinLevel, kMaxLevel);
#ifdef SFX_HAVE_LIBDEFLATE
    if (engine == DeflateEngine::Libdeflate) {
        libdeflate_compressor* c = ThreadCompressor(level);
        if (c == nullptr) return false;
        // Room for one byte less than the input: libdeflate gives up as soon
        // as the stream would not be smaller.
        out->resize(size - 1);
        const size_t n = libdeflate_deflate_compress(c, content, size, out->data(), size - 1);
        // libdeflate returns 0 when the stream does not fit, which also leaves *out empty.
        out->resize(n);
        return n != 0;
    }
#else
    (void)engine;
#endif
    const size_t n = ZlibDeflate(content, size, level, out, size - 1);
    out->resize(n);
    return n != 0;
}

std::vector<uint8_t> DeflateWith(DeflateEngine engine, const uint8_t* content, size_t size,
                                 int level) {
    std::vector<uint8_t> out;
    level = std::clamp(level, kMinLevel, kMaxLevel);
#ifdef SFX_HAVE_LIBDEFLATE
    if (engine == DeflateEngine::Libdeflate) {
        libdeflate_compressor* c = ThreadCompressor(level);
        // Without a compressor the work falls through to zlib below, as this function has no way
        // to report failure.
        if (c != nullptr) {
            out.resize(libdeflate_deflate_compress_bound(c, size));
            out.resize(libdeflate_deflate_compress(c, content, size, out.data(), out.size()));
            return out;
        }
    }
#else
    (void)engine;
#endif
    // This stream compresses nothing; it exists so that deflateBound can work out the room needed
    // under the same parameters.
    z_stream probe = {};
    deflateInit2(&probe, ZlibLevel(level), Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const size_t bound = deflateBound(&probe, static_cast<uLong>(size)) + 64;
    deflateEnd(&probe);
    out.resize(ZlibDeflate(content, size, level, &out, bound));
    return out;
}

StreamDeflater::StreamDeflater(int level) : stream_(new z_stream()), ok_(false) {
    auto* z = static_cast<z_stream*>(stream_);
    ok_ = deflateInit2(z, ZlibLevel(level), Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
}

StreamDeflater::~StreamDeflater() {
    auto* z = static_cast<z_stream*>(stream_);
    if (ok_) deflateEnd(z);
    delete z;
}

// Call it with finish false for each piece of the input and with finish true for the last, which
// may be empty. Output is appended to *out, and some calls may add nothing because zlib holds data
// back.
bool StreamDeflater::Feed(const uint8_t* input, size_t size, bool finish,
                          std::vector<uint8_t>* out) {
    if (!ok_) return false;
    auto* z = static_cast<z_stream*>(stream_);
    uint8_t buffer[64 * 1024];
    z->next_in = const_cast<Bytef*>(input);
    size_t left = size;
    for (;;) {
        const auto piece = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        z->avail_in = piece;
        const bool last = left == piece;
        int rc = Z_OK;
        // A full buffer means that more output may be waiting, so the loop goes on until some room
        // is left over. At the finish it also goes on until zlib reports the end of the stream.
        do {
            z->next_out = buffer;
            z->avail_out = sizeof(buffer);
            rc = deflate(z, last && finish ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                ok_ = false;
                return false;
            }
            out->insert(out->end(), buffer, buffer + (sizeof(buffer) - z->avail_out));
        } while (z->avail_out == 0 || (last && finish && rc != Z_STREAM_END));
        // The whole piece can be subtracted, because deflate stops with room left over only when
        // it has taken all its input.
        left -= piece;
        if (last) return !finish || rc == Z_STREAM_END;
    }
}

}  // namespace sfx::pack
