// The tests' solid payload builder (what the end-to-end tests run the stub
// on) against the shared parser and the stub's decoder: the head and table
// pass every check, and the streams decode to the files in table order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/solid_table.h"
#include "lzma/stream_decoder.h"
#include "support/solid_builder.h"
#include "support/test_data.h"
#include "zip/crc32.h"

namespace sfx::test {
namespace {

// Feeds a decoder from memory, handing over the whole buffer as one piece. It only borrows the
// bytes, so they must outlive the decoding.
class BufferSource : public lzma::Source {
public:
    BufferSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool NextPiece(const uint8_t** data, size_t* size) override {
        if (size_ == 0) return false;
        *data = data_;
        *size = size_;
        // A size of zero marks the buffer as used up, so the next call reports the end of input;
        // an empty buffer does so at the first call.
        size_ = 0;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

TEST(SolidBuilder, PayloadPassesTheParserAndDecodesToTheFiles) {
    // Far larger than the 4096-byte output buffer below, so decoding takes at least 37 reads and
    // has to resume correctly between them.
    const std::string big = NoiseBytes(150000, 4);
    const std::vector<SolidFile> files = {
        {"SETUP.EXE", "code", 0x709B22A8, 0x20, kSolidPeStream},
        {"A.TXT", big},
        {"SUB\\B.TXT", ""},
        {"SUB\\C.TXT", big},  // a duplicate
    };
    SolidLayout layout;
    const std::vector<uint8_t> payload = SolidPayloadBytes(files, &layout);
    SolidHead head;
    ASSERT_EQ(DecodeSolidHead(payload.data(), 4, payload.size(), &head), SolidStatus::Ok);
    const uint32_t tableSize = SolidTableSize(head);
    // The checksum runs over the head from kSolidCrcFrom on and continues into the table, in that
    // order; the bytes in front of kSolidCrcFrom stay out.
    uint32_t crc = Crc32Update(0, payload.data() + kSolidCrcFrom, kSolidHeadSize - kSolidCrcFrom);
    crc = Crc32Update(crc, payload.data() + kSolidHeadSize, tableSize);
    ASSERT_EQ(CheckSolidTable(head, payload.data() + kSolidHeadSize, crc, layout.totalChunks), SolidStatus::Ok);

    std::string streams[kSolidStreamCount];
    for (int s = 0; s < kSolidStreamCount; ++s) {
        // The offset worked out from the head alone must agree with where the builder put the
        // stream.
        ASSERT_EQ(SolidStreamOffset(head, s), layout.streamOffset[s]);
        BufferSource source(payload.data() + layout.streamOffset[s], layout.streamSize[s]);
        // The decoder works in this ring, sized from the stream's own dictionary byte, so it has
        // to live as long as the decoder.
        std::vector<uint8_t> ring(lzma::DictionarySize(head.Streams[s].DictByte));
        lzma::StreamDecoder decoder;
        decoder.Start(&source, ring.data(), ring.size(), head.Streams[s].Filter == kSolidFilterX86);
        uint8_t out[4096];
        size_t got = 0;
        lzma::Status status;
        while ((status = decoder.Read(out, sizeof out, &got)) == lzma::Status::Ok) {
            streams[s].append(reinterpret_cast<const char*>(out), got);
        }
        // The loop stops at any status other than Ok, so this check tells a proper end from a
        // decoding error.
        EXPECT_EQ(status, lzma::Status::End) << s;
    }
    // The streams are the contents joined in table order: the first file names this stream, and
    // the other three land in the other one, where the empty file adds nothing.
    EXPECT_EQ(streams[kSolidPeStream], "code");
    EXPECT_EQ(streams[kSolidOtherStream], big);  // stored once
    SolidEntry e;
    ReadSolidEntry(payload.data() + kSolidHeadSize, head.EntryCount, 3, &e);
    // Entry 3 repeats the content of entry 1, A.TXT, and refers to it by index while keeping its
    // own name.
    EXPECT_EQ(e.Original, 1u);
    EXPECT_STREQ(e.Name, "SUB\\C.TXT");
}

// The packed fixture that the end-to-end tests run through the stub holds
// what the builder's functions make.
TEST(SolidBuilder, FixtureStreamsHoldTheFixtureContents) {
    const PackedStreams packed = SolidFixtureStreams();
    // Indexed by stream number, so the order has to match the packed streams: code first, then
    // text.
    const std::string expected[kSolidStreamCount] = {SolidFixtureCode(40000), SolidFixtureText(60000)};
    for (int s = 0; s < kSolidStreamCount; ++s) {
        BufferSource source(packed.bytes[s].data(), packed.bytes[s].size());
        std::vector<uint8_t> ring(lzma::DictionarySize(packed.dictByte[s]));
        lzma::StreamDecoder decoder;
        // There is no head to read the filter from here, so the stream number decides whether the
        // x86 filter is on.
        decoder.Start(&source, ring.data(), ring.size(), s == kSolidPeStream);
        std::string out;
        uint8_t buffer[4096];
        size_t got = 0;
        lzma::Status status;
        while ((status = decoder.Read(buffer, sizeof buffer, &got)) == lzma::Status::Ok) {
            out.append(reinterpret_cast<const char*>(buffer), got);
        }
        EXPECT_EQ(status, lzma::Status::End) << s;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing tens of thousands of bytes.
        EXPECT_TRUE(out == expected[s]) << s;
    }
}

}  // namespace
}  // namespace sfx::test
