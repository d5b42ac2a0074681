/*
 * Encodes generated data into solid LZMA2 streams and decodes it again, through DecodeSolidStream
 * and, for joined pieces, also through the stub's own decoder. The helpers generate text, noise
 * and call-like code from fixed random seeds, so each run sees the same bytes. Three ways of
 * building a stream are covered: encoding it whole, appending stored chunks, and joining pieces
 * that were encoded separately. Nothing in a stream tells whether the x86 filter was used, so the
 * same settings must be given to the encoder and the decoder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format/solid_table.h"
#include "lzma/stream_decoder.h"
#include "pack/write/solid_codec.h"

namespace sfx::pack {
namespace {

// Reads data in pieces of at most step bytes.
StreamReadFn Reader(const std::vector<uint8_t>& data, size_t step) {
    // The position is shared so that copies of the returned function go on from the same place. A
    // reader therefore serves one pass only, and each encoding needs a new one.
    auto at = std::make_shared<size_t>(0);
    // data is captured by reference and must outlive the reader. The end is signalled by a
    // successful call with *got at 0: ten bytes read with step 4 come as 4, 4, 2 and 0.
    return [&data, step, at](uint8_t* buffer, size_t capacity, size_t* got, std::string*) {
        *got = std::min({capacity, step, data.size() - *at});
        std::memcpy(buffer, data.data() + *at, *got);
        *at += *got;
        return true;
    };
}

std::vector<uint8_t> Encode(const SolidStreamSettings& s, const std::vector<uint8_t>& data,
                            size_t step = 1u << 20) {
    std::vector<uint8_t> packed;
    std::string error;
    EXPECT_TRUE(EncodeSolidStream(s, Reader(data, step), &packed, &error)) << error;
    return packed;
}

bool Decode(const SolidStreamSettings& s, const std::vector<uint8_t>& packed, uint64_t size,
            std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    return DecodeSolidStream(s, packed.data(), packed.size(), size,
                             [out](const uint8_t* d, size_t n, std::string*) {
                                 out->insert(out->end(), d, d + n);
                                 return true;
                             },
                             error);
}

std::vector<uint8_t> Text(size_t n) {
    const std::string words[] = {"install ", "the ", "program ", "folder ", "setup\r\n", "file "};
    std::mt19937 rng(7);
    std::vector<uint8_t> out;
    while (out.size() < n) {
        const std::string& w = words[rng() % 6];
        out.insert(out.end(), w.begin(), w.end());
    }
    // The last word is cut to reach exactly n. As the seed is fixed, a shorter text is the
    // beginning of a longer one.
    out.resize(n);
    return out;
}

std::vector<uint8_t> Noise(size_t n) {
    std::mt19937 rng(11);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Code-like bytes: calls (E8 and a relative displacement) from scattered
// places to a few fixed targets, between random instruction bytes. The x86
// filter turns the displacements into the targets' addresses, which repeat.
std::vector<uint8_t> CallsToFewTargets(size_t n) {
    std::mt19937 rng(5);
    std::vector<uint8_t> out;
    while (out.size() + 5 < n) {
        for (int i = rng() % 6; i > 0; --i) out.push_back(static_cast<uint8_t>(0x40 + rng() % 8));
        const uint32_t target = 0x1000 + (rng() % 40) * 0x140;
        // A call's displacement counts from the byte after its five bytes, and unsigned
        // wrap-around covers backward calls. A call at 0x2000 to target 0x1000 gets 0x1000 -
        // 0x2005 = 0xFFFFEFFB. The same target gives another displacement from each place, which
        // is what hides the repetition from an unfiltered encoder.
        const uint32_t rel = target - static_cast<uint32_t>(out.size() + 5);
        out.push_back(0xE8);
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(rel >> (8 * k)));
    }
    out.resize(n);
    return out;
}

TEST(SolidEncoder, RoundTripsThroughTheReferenceDecoder) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {"one byte", {0x42}},
        {"text", Text(200000)},
        {"incompressible", Noise(600000)},  // stored chunks
        {"code", CallsToFewTargets(200000)},
        {"text and noise", [] {
             std::vector<uint8_t> v = Text(100000);
             const std::vector<uint8_t> n = Noise(100000);
             v.insert(v.end(), n.begin(), n.end());
             return v;
         }()},
    };
    for (const Case& c : cases) {
        for (bool x86 : {false, true}) {
            // Byte 0 stands for a 4 KiB dictionary, which makes the window slide many times over
            // the larger inputs; the other value is the one chosen for the data's size.
            for (uint8_t dict : {uint8_t{0}, Lzma2DictionaryByteFor(c.data.size())}) {
                SolidStreamSettings s;
                s.x86 = x86;
                s.dictByte = dict;
                s.preset = 1;
                const std::vector<uint8_t> packed = Encode(s, c.data);
                ASSERT_FALSE(packed.empty());
                EXPECT_EQ(packed.back(), 0x00) << "the LZMA2 end mark is the last byte";
                std::vector<uint8_t> out;
                std::string error;
                ASSERT_TRUE(Decode(s, packed, c.data.size(), &out, &error))
                    << c.what << " x86=" << x86 << " dict=" << int(dict) << ": " << error;
                EXPECT_TRUE(out == c.data) << c.what;
            }
        }
    }
}

TEST(SolidEncoder, NoiseGrowsOnlyByChunkHeaders) {
    const std::vector<uint8_t> noise = Noise(1u << 20);
    SolidStreamSettings s;
    s.preset = 1;
    s.dictByte = 20;
    // One mebibyte is 16 blocks of 64 KiB, so the limit below allows 48 bytes for chunk headers
    // and 64 to spare, 112 in all.
    const size_t packed = Encode(s, noise).size();
    // LZMA2 stores chunks it cannot shrink: 3 bytes per 64 KiB and the end mark.
    EXPECT_LE(packed, noise.size() + noise.size() / 65536 * 3 + 64);
}

TEST(SolidEncoder, FilterShrinksCode) {
    const std::vector<uint8_t> code = CallsToFewTargets(300000);
    SolidStreamSettings plain;
    plain.preset = 1;
    plain.dictByte = 18;
    SolidStreamSettings filtered = plain;
    filtered.x86 = true;
    const size_t a = Encode(plain, code).size();
    const size_t b = Encode(filtered, code).size();
    EXPECT_LT(b * 10, a * 9) << "filtered " << b << ", plain " << a;
    // And a stream filtered one way does not decode the other way.
    std::vector<uint8_t> out;
    std::string error;
    // Decoding without the filter succeeds because the filter changes byte values and not the
    // length, so nothing but the content shows the mismatch.
    ASSERT_TRUE(Decode(plain, Encode(filtered, code), code.size(), &out, &error)) << error;
    EXPECT_FALSE(out == code);
}

TEST(SolidEncoder, BytesDependOnNeitherThreadsNorReadPieces) {
    const std::vector<uint8_t> a = CallsToFewTargets(300000);
    const std::vector<uint8_t> b = Text(400000);
    std::vector<std::vector<uint8_t>> results[3];
    // The steps vary how the input arrives: in one call, in pieces that do not line up with 64
    // KiB, and in pieces that do.
    const struct { unsigned threads; size_t step; } runs[] = {{1, 1u << 20}, {2, 4093}, {4, 65536}};
    for (int r = 0; r < 3; ++r) {
        std::vector<SolidStreamJob> jobs(2);
        jobs[0].settings.x86 = true;
        jobs[0].read = Reader(a, runs[r].step);
        jobs[1].read = Reader(b, runs[r].step);
        for (SolidStreamJob& j : jobs) {
            j.settings.preset = 6;
            j.settings.dictByte = 20;
        }
        std::string error;
        ASSERT_TRUE(EncodeSolidStreams(&jobs, runs[r].threads, &error)) << error;
        for (SolidStreamJob& j : jobs) results[r].push_back(j.packed);
    }
    EXPECT_TRUE(results[0] == results[1]);
    EXPECT_TRUE(results[0] == results[2]);
    EXPECT_FALSE(results[0][0] == results[0][1]);
}

TEST(SolidEncoder, StoredChunksFollowTheCompressedOnesOrStandAlone) {
    const std::vector<uint8_t> text = Text(50000);
    const std::vector<uint8_t> noise = Noise(200000);  // more than three chunks
    SolidStreamSettings s;
    s.preset = 1;
    s.dictByte = 18;
    for (bool withText : {true, false}) {
        std::vector<uint8_t> packed = withText ? Encode(s, text) : std::vector<uint8_t>();
        std::string error;
        // When packed already holds a stream, its end mark has to give way to the new chunks, or
        // the decoder would stop after the text. Noise of 200000 bytes needs at least four chunks,
        // as one holds at most 65536.
        ASSERT_TRUE(AppendStoredChunks(Reader(noise, 5000), &packed, &error)) << error;
        EXPECT_EQ(packed.back(), 0x00);
        if (!withText) EXPECT_EQ(packed[0], 0x01) << "the first chunk resets the dictionary";
        std::vector<uint8_t> want = withText ? text : std::vector<uint8_t>();
        want.insert(want.end(), noise.begin(), noise.end());
        std::vector<uint8_t> out;
        ASSERT_TRUE(Decode(s, packed, want.size(), &out, &error)) << withText << ": " << error;
        EXPECT_TRUE(out == want);
    }
}

TEST(SolidEncoder, ReadFailureIsReported) {
    std::vector<SolidStreamJob> jobs(2);
    for (SolidStreamJob& j : jobs) j.settings.dictByte = 0;
    const std::vector<uint8_t> text = Text(1000);
    jobs[0].read = Reader(text, 100);
    jobs[1].read = [](uint8_t*, size_t, size_t*, std::string* error) {
        *error = "cannot read /src/b.txt: Input/output error";
        return false;
    };
    std::string error;
    EXPECT_FALSE(EncodeSolidStreams(&jobs, 2, &error));
    EXPECT_EQ(error, "cannot read /src/b.txt: Input/output error");
    // One job's failure does not spoil the other: job 0 is finished and marked ok although the
    // call as a whole fails.
    EXPECT_TRUE(jobs[0].ok);
}

// The stub's own decoder over a whole stream in memory.
class WholeSource : public lzma::Source {
public:
    explicit WholeSource(const std::vector<uint8_t>& data) : data_(data) {}
    bool NextPiece(const uint8_t** data, size_t* size) override {
        if (given_ || data_.empty()) return false;
        given_ = true;
        *data = data_.data();
        *size = data_.size();
        return true;
    }

private:
    const std::vector<uint8_t>& data_;
    bool given_ = false;
};

bool StubDecode(const SolidStreamSettings& s, const std::vector<uint8_t>& packed,
                std::vector<uint8_t>* out) {
    // The decoder works in memory lent by the caller, so the ring must be as large as the
    // dictionary the stream was encoded for and must live as long as the decoder.
    std::vector<uint8_t> ring(lzma::DictionarySize(s.dictByte));
    WholeSource source(packed);
    lzma::StreamDecoder decoder;
    decoder.Start(&source, ring.data(), ring.size(), s.x86);
    out->clear();
    std::vector<uint8_t> buffer(70000);
    for (;;) {
        size_t got = 0;
        const lzma::Status status = decoder.Read(buffer.data(), buffer.size(), &got);
        // End returns without looking at got, so this relies on the last bytes having come with an
        // earlier Ok.
        if (status == lzma::Status::End) return true;
        if (status != lzma::Status::Ok) return false;
        out->insert(out->end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
    }
}

// The data cut at the given places, each piece encoded on its own (from its
// place in the stream for the filter) and the pieces joined.
std::vector<uint8_t> EncodeInPieces(SolidStreamSettings s, const std::vector<uint8_t>& data,
                                    const std::vector<size_t>& cuts) {
    std::vector<uint8_t> joined;
    size_t begin = 0;
    // n cuts give n + 1 pieces, the last one running to the end of the data: cuts {1, 2} give [0,
    // 1), [1, 2) and [2, size). The cuts must be in ascending order.
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const size_t end = k < cuts.size() ? cuts[k] : data.size();
        const std::vector<uint8_t> part(data.begin() + static_cast<long>(begin),
                                        data.begin() + static_cast<long>(end));
        // The filter turns displacements into addresses by adding the position in the stream. The
        // decoder counts positions through the whole joined stream, so a piece encoded as if it
        // began at 0 would come back with wrong displacements.
        s.x86Start = static_cast<uint32_t>(begin);
        std::string error;
        EXPECT_TRUE(AppendSolidPiece(Encode(s, part), &joined, &error)) << error;
        begin = end;
    }
    return joined;
}

// The first place at or after at where an x86 stream may be cut.
size_t CleanCutFrom(const std::vector<uint8_t>& data, size_t at) {
    while (!IsCleanX86Cut(data.data() + at - 5)) ++at;
    // The check gets a pointer five bytes before the cut, so at must be 5 or more to begin with.
    return at;
}

TEST(SolidPieces, JoinedPiecesAreOneStreamForLiblzmaAndTheStub) {
    const std::vector<uint8_t> code = CallsToFewTargets(400000);
    std::vector<uint8_t> mixed = Text(150000);
    const std::vector<uint8_t> noise = Noise(150000);  // a piece of stored chunks
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    const std::vector<uint8_t> more = Text(100000);
    mixed.insert(mixed.end(), more.begin(), more.end());
    struct Case {
        const char* what;
        bool x86;
        const std::vector<uint8_t>& data;
        std::vector<size_t> cuts;
    };
    const Case cases[] = {
        {"code, filtered, cut three times", true, code,
         {CleanCutFrom(code, 1000), CleanCutFrom(code, 131072), CleanCutFrom(code, 300001)}},
        {"text and noise, cut into the noise", false, mixed, {150000, 160000, 300000}},
        {"a one-byte piece", false, mixed, {1, 2}},
    };
    for (const Case& c : cases) {
        SolidStreamSettings s;
        s.x86 = c.x86;
        s.preset = 6;
        s.dictByte = Lzma2DictionaryByteFor(c.data.size());
        const std::vector<uint8_t> packed = EncodeInPieces(s, c.data, c.cuts);
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(Decode(s, packed, c.data.size(), &out, &error)) << c.what << ": " << error;
        EXPECT_TRUE(out == c.data) << c.what << ": liblzma";
        // This decoder is not told the size and runs to the end mark, so an end mark left between
        // two pieces would show as a short result.
        ASSERT_TRUE(StubDecode(s, packed, &out)) << c.what;
        EXPECT_TRUE(out == c.data) << c.what << ": the stub's decoder";
    }
}

TEST(SolidPieces, AnX86CutRightAfterACallCorruptsTheBytes) {
    // The reason for clean cuts: a piece that starts inside or just after a
    // call the filter converts decodes to other bytes.
    const std::vector<uint8_t> code = CallsToFewTargets(200000);
    // The mask accepts E8 and E9, call and jump. Cutting at + 3 leaves the opcode and two
    // displacement bytes in the first piece and the other two bytes in the second.
    size_t at = 100000;
    while ((code[at] & 0xFE) != 0xE8) ++at;
    SolidStreamSettings s;
    s.x86 = true;
    s.preset = 1;
    s.dictByte = 18;
    EXPECT_FALSE(IsCleanX86Cut(code.data() + at + 3 - 5));
    std::vector<uint8_t> out;
    std::string error;
    // Decoding must succeed here: the joined stream is well formed and only its content is wrong,
    // so no error would warn of a bad cut.
    ASSERT_TRUE(Decode(s, EncodeInPieces(s, code, {at + 3}), code.size(), &out, &error)) << error;
    EXPECT_FALSE(out == code);
}

TEST(SolidPieces, OnlyWholeStreamsAreJoined) {
    std::vector<uint8_t> stream;
    std::string error;
    // A stored chunk is a control byte, a two-byte size less one with the high byte first, and the
    // data. Control 0x01 resets the dictionary and 0x02 does not, so a piece starting with 0x02
    // would lean on whatever came before it.
    const struct {
        const char* what;
        std::vector<uint8_t> piece;
    } refused[] = {
        {"empty", {}},
        {"no dictionary reset first", {0x02, 0x00, 0x00, 'a', 0x00}},
        {"no end mark", {0x01, 0x00, 0x00, 'a'}},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(AppendSolidPiece(r.piece, &stream, &error)) << r.what;
        EXPECT_TRUE(stream.empty()) << r.what;
    }
    ASSERT_TRUE(AppendSolidPiece({0x01, 0x00, 0x00, 'a', 0x00}, &stream, &error)) << error;
    // Size field 0x0001 means two bytes, b and c. Joining drops the first piece's end mark, so 5 +
    // 6 bytes become 10.
    ASSERT_TRUE(AppendSolidPiece({0x01, 0x00, 0x01, 'b', 'c', 0x00}, &stream, &error)) << error;
    EXPECT_EQ(stream, (std::vector<uint8_t>{0x01, 0x00, 0x00, 'a', 0x01, 0x00, 0x01, 'b', 'c', 0x00}));
}

TEST(SolidEncoder, DecoderRefusesWrongSizesAndCutStreams) {
    SolidStreamSettings s;
    s.preset = 1;
    s.dictByte = 18;
    const std::vector<uint8_t> data = Text(200000);
    const std::vector<uint8_t> packed = Encode(s, data);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(Decode(s, packed, data.size() - 1, &out, &error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
    EXPECT_FALSE(Decode(s, packed, data.size() + 1, &out, &error));
    EXPECT_NE(error.find("holds"), std::string::npos) << error;
    std::vector<uint8_t> trailing = packed;
    trailing.push_back(0);
    EXPECT_FALSE(Decode(s, trailing, data.size(), &out, &error));
    EXPECT_NE(error.find("before its size"), std::string::npos) << error;
    // The last cut takes away only the end mark; all the data is still there, and the stream must
    // be refused even so.
    for (size_t cut : {size_t{1}, size_t{2}, packed.size() / 2, packed.size() - 1}) {
        std::vector<uint8_t> shorter(packed.begin(), packed.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Decode(s, shorter, data.size(), &out, &error)) << cut;
    }
    // Empty streams have no bytes at all.
    EXPECT_TRUE(Decode(s, {}, 0, &out, &error));
    EXPECT_FALSE(Decode(s, {}, 5, &out, &error));
    EXPECT_FALSE(Decode(s, {0x00}, 0, &out, &error));
}

}  // namespace
}  // namespace sfx::pack
