// The stub's LZMA2 and x86 filter decoders against liblzma: streams liblzma
// writes decode to the same bytes however the input and output are cut;
// truncated, damaged and ill-formed streams are refused, and a damaged stream
// is accepted only when liblzma accepts it too, with the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lzma/stream_decoder.h"
#include "support/test_data.h"
#include "unit/lzma_reference.h"

namespace sfx {
namespace {

using test::Bytes;
using test::ReferenceChain;

// Hands out a buffer in pieces of a fixed size.
class PieceSource : public lzma::Source {
public:
    PieceSource(const uint8_t* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
    bool NextPiece(const uint8_t** data, size_t* size) override {
        if (at_ == size_) return false;
        *data = data_ + at_;
        *size = std::min(piece_, size_ - at_);
        at_ += *size;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t piece_;
    size_t at_ = 0;
};

struct Result {
    lzma::Status status;  // End when the stream ended cleanly
    Bytes out;
};

Result Decode(const uint8_t* data, size_t size, const ReferenceChain& chain, size_t piece = 1 << 16,
              size_t cap = 1 << 16) {
    Bytes ring(lzma::DictionarySize(chain.dictionary_byte));
    EXPECT_FALSE(ring.empty());
    PieceSource source(data, size, piece);
    lzma::StreamDecoder decoder;
    decoder.Start(&source, ring.data(), ring.size(), chain.x86);
    Result result{lzma::Status::Ok, {}};
    Bytes buffer(cap);
    for (;;) {
        size_t got = 0;
        result.status = decoder.Read(buffer.data(), cap, &got);
        if (result.status != lzma::Status::Ok) {
            EXPECT_EQ(got, 0u);
            break;
        }
        EXPECT_GE(got, 1u);
        EXPECT_LE(got, cap);
        result.out.insert(result.out.end(), buffer.begin(), buffer.begin() + got);
        if (result.out.size() > (size_t(64) << 20)) break;
    }
    return result;
}

Result Decode(const Bytes& data, const ReferenceChain& chain, size_t piece = 1 << 16, size_t cap = 1 << 16) {
    return Decode(data.data(), data.size(), chain, piece, cap);
}

const char* StatusName(lzma::Status s) {
    switch (s) {
        case lzma::Status::Ok: return "ok";
        case lzma::Status::End: return "end";
        case lzma::Status::Truncated: return "truncated";
        case lzma::Status::Corrupt: return "corrupt";
    }
    return "?";
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Contents that reach every kind of chunk: literals and matches, stored
// chunks (noise), chunks beyond LZMA2's 2 MiB unpacked limit, and more data
// than a 4 KiB dictionary holds, so that the ring wraps.
struct Content {
    const char* name;
    Bytes data;
};

std::vector<Content> Contents() {
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"text", test::TextContent(100000, 7)},
        {"noise", test::RandomContent(70000, 3)},
        {"code", test::X86LikeContent(300000, 5)},
        {"mixed 3 MiB", test::ToBytes(test::MixedData(3 << 20, 11))},
        {"text, code and noise",
         Concat({test::TextContent(40000, 1), test::X86LikeContent(90000, 2), test::RandomContent(70000, 9),
                 test::TextContent(40000, 1)})},
    };
}

TEST(LzmaDecoder, DecodesWhatLiblzmaWritesAlike) {
    const std::vector<Content> contents = Contents();
    struct Chain {
        uint8_t dictionary_byte;
        bool x86;
        uint32_t preset;
    };
    const Chain chains[] = {{0, false, 6}, {0, true, 9}, {16, false, 1}, {24, true, 6}};
    for (const Content& c : contents) {
        for (const Chain& ch : chains) {
            ReferenceChain chain{ch.dictionary_byte, ch.x86, ch.preset};
            const Bytes packed = test::ReferenceEncode(c.data, chain);
            const std::string what = std::string(c.name) + ", dictionary byte " +
                                     std::to_string(ch.dictionary_byte) + (ch.x86 ? ", x86" : "");
            Result whole = Decode(packed, chain);
            ASSERT_EQ(whole.status, lzma::Status::End) << what << ": " << StatusName(whole.status);
            ASSERT_TRUE(whole.out == c.data) << what;
        }
    }
}

// Input in pieces of 1 to 7 bytes, output in short reads of odd sizes:
// symbols, chunk heads and filtered instructions cut at every place.
TEST(LzmaDecoder, SameBytesWhateverThePieces) {
    const Bytes data = Concat({test::X86LikeContent(20000, 4), test::RandomContent(3000, 8),
                               test::TextContent(20000, 4), test::X86LikeContent(5000, 4)});
    for (bool x86 : {false, true}) {
        ReferenceChain chain{0, x86, 6};
        const Bytes packed = test::ReferenceEncode(data, chain);
        for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(4093)}) {
            for (size_t cap : {size_t(1), size_t(3), size_t(16), size_t(17), size_t(61), size_t(4096)}) {
                Result r = Decode(packed, chain, piece, cap);
                ASSERT_EQ(r.status, lzma::Status::End) << "piece " << piece << ", cap " << cap << ", x86 " << x86;
                ASSERT_TRUE(r.out == data) << "piece " << piece << ", cap " << cap << ", x86 " << x86;
            }
        }
    }
}

// Every proper prefix is refused as truncated or (where the cut falls at a
// chunk's end marker byte position) corrupt; never as a clean end.
TEST(LzmaDecoder, RefusesEveryTruncation) {
    const Bytes data = Concat({test::TextContent(6000, 2), test::RandomContent(600, 2)});
    ReferenceChain chain{0, true, 6};
    const Bytes packed = test::ReferenceEncode(data, chain);
    for (size_t size = 0; size < packed.size(); ++size) {
        Result r = Decode(packed.data(), size, chain, 5, 100);
        ASSERT_EQ(r.status, lzma::Status::Truncated) << "cut at " << size << " of " << packed.size();
    }
}

// Every byte changed, several ways: the decoder agrees with liblzma on
// whether the stream is sound, and on its bytes when it is.
TEST(LzmaDecoder, DamagedStreamsAsLiblzmaJudgesThem) {
    const Bytes data = Concat({test::TextContent(3000, 5), test::RandomContent(300, 5), test::X86LikeContent(2000, 5)});
    for (bool x86 : {false, true}) {
        ReferenceChain chain{0, x86, 6};
        const Bytes packed = test::ReferenceEncode(data, chain);
        size_t accepted = 0;
        for (size_t at = 0; at < packed.size(); ++at) {
            for (uint8_t flip : {0x01, 0x80, 0xFF}) {
                Bytes damaged = packed;
                damaged[at] ^= flip;
                Bytes expected;
                const bool sound = test::ReferenceDecode(damaged.data(), damaged.size(), chain, &expected);
                Result r = Decode(damaged, chain, 3, 50);
                ASSERT_EQ(r.status == lzma::Status::End, sound)
                    << "byte " << at << " ^ " << int(flip) << ": " << StatusName(r.status);
                if (sound) {
                    ++accepted;
                    ASSERT_TRUE(r.out == expected) << "byte " << at << " ^ " << int(flip);
                }
            }
        }
        // Most damage shows; what liblzma lets through we let through alike.
        EXPECT_LT(accepted, packed.size());
    }
}

// Hand-made streams for the chunk rules.
TEST(LzmaDecoder, ChunkRules) {
    // A valid LZMA chunk's body: "A" as one literal, from liblzma.
    const Bytes a = test::ReferenceEncode({0x41}, ReferenceChain{0, false, 6});
    ASSERT_GE(a.size(), 2u);
    const Bytes body(a.begin(), a.end() - 1);  // without the end byte
    struct Case {
        const char* what;
        Bytes stream;
        lzma::Status status;
        size_t out_size;
    };
    const Case cases[] = {
        {"empty stream", {0x00}, lzma::Status::End, 0},
        {"nothing at all", {}, lzma::Status::Truncated, 0},
        {"stored chunk with reset", {0x01, 0x00, 0x02, 'a', 'b', 'c', 0x00}, lzma::Status::End, 3},
        {"stored chunk without a reset first", {0x02, 0x00, 0x00, 'a', 0x00}, lzma::Status::Corrupt, 0},
        {"stored, then stored without reset", {0x01, 0x00, 0x00, 'a', 0x02, 0x00, 0x00, 'b', 0x00},
         lzma::Status::End, 2},
        {"control byte 0x03", {0x03, 0x00, 0x00, 'a', 0x00}, lzma::Status::Corrupt, 0},
        {"control byte 0x7F", {0x7F}, lzma::Status::Corrupt, 0},
        {"liblzma's chunk", a, lzma::Status::End, 1},
        {"a byte after the end", Concat({a, {0x00}}), lzma::Status::Corrupt, 1},
        // The packer ends a stream with stored chunks for incompressible files.
        {"stored chunk after liblzma's", Concat({body, {0x02, 0x00, 0x02, 'x', 'y', 'z', 0x00}}),
         lzma::Status::End, 4},
        {"stored chunk with a reset after liblzma's: properties again before LZMA",
         Concat({body, {0x01, 0x00, 0x00, 'x'}, {0x80}, Bytes(body.begin() + 1, body.end()), {0x00}}),
         lzma::Status::Corrupt, 2},
        {"stored short of its size", {0x01, 0x00, 0x05, 'a', 'b'}, lzma::Status::Truncated, 0},
        // LZMA chunk that keeps the state (0x80) after a reset with no properties yet.
        {"LZMA chunk without properties", Concat({{0x01, 0x00, 0x00, 'a'}, {0x80}, Bytes(body.begin() + 1, body.end()), {0x00}}),
         lzma::Status::Corrupt, 1},
    };
    for (const Case& c : cases) {
        Result r = Decode(c.stream, ReferenceChain{0, false, 6}, 1, 16);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << StatusName(r.status);
        EXPECT_EQ(r.out.size(), c.out_size) << c.what;
    }
}

// Properties and sizes in the LZMA chunk head: lc + lp above 4, a properties
// byte out of range, a packed size that is too small or too large, an
// unpacked size that does not match what the chunk holds.
TEST(LzmaDecoder, ChunkHeadsThatDoNotFit) {
    const Bytes data = test::TextContent(5000, 3);
    const Bytes packed = test::ReferenceEncode(data, ReferenceChain{0, false, 6});
    ASSERT_GE(packed[0], 0xE0);  // one LZMA chunk with a dictionary reset and properties
    const uint32_t unpacked = ((packed[0] & 0x1F) << 16 | packed[1] << 8 | packed[2]) + 1;
    const uint32_t size = (packed[3] << 8 | packed[4]) + 1;
    ASSERT_EQ(unpacked, data.size());
    ASSERT_EQ(packed.size(), 6 + size + 1u);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"lc 4, lp 1", 5, 4 + 9 * 1},
        {"properties byte 225", 5, 225},
        {"packed size one less", 4, static_cast<uint8_t>(packed[4] - 1)},
        {"packed size one more", 4, static_cast<uint8_t>(packed[4] + 1)},
        {"unpacked size one less", 2, static_cast<uint8_t>(packed[2] - 1)},
        {"unpacked size one more", 2, static_cast<uint8_t>(packed[2] + 1)},
        {"no properties (0xA0)", 0, static_cast<uint8_t>(0xA0 | (packed[0] & 0x1F))},
    };
    for (const Case& c : cases) {
        Bytes bad = packed;
        bad[c.at] = c.value;
        Result r = Decode(bad, ReferenceChain{0, false, 6});
        EXPECT_NE(r.status, lzma::Status::End) << c.what;
        EXPECT_NE(r.status, lzma::Status::Ok) << c.what;
    }
}

TEST(LzmaDecoder, DictionarySizes) {
    EXPECT_EQ(lzma::DictionarySize(0), 4096u);
    EXPECT_EQ(lzma::DictionarySize(1), 6144u);
    EXPECT_EQ(lzma::DictionarySize(23), 12u << 20);
    EXPECT_EQ(lzma::DictionarySize(24), 16u << 20);
    for (int b : {25, 39, 40, 255}) {
        EXPECT_EQ(lzma::DictionarySize(static_cast<uint8_t>(b)), 0u) << b;
    }
    for (uint8_t b = 0; b <= lzma::kMaxDictionaryByte; ++b) {
        EXPECT_EQ(lzma::DictionarySize(b), test::ReferenceDictionarySize(b)) << int(b);
    }
}

}  // namespace
}  // namespace sfx
