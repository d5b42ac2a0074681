/*
 * Builds solid payloads and installers around them, and makes repeatable content to fill them.
 * SolidPayloadBytes lays out head, entries, scrambled names and then the streams, which are either
 * stored as LZMA2 here or supplied ready packed. SolidInstallerBytes puts that payload behind the
 * built stub with a matching configuration block. FixSolidTableCrc renews the table's checksum
 * after a test has changed the table in place.
 */
#include "support/solid_builder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "format/le32.h"
#include "pack/pe/pe_resource.h"
#include "support/build_paths.h"
#include "support/files.h"
#include "support/installer_builder.h"
#include "zip/crc32.h"

namespace sfx::test {

namespace {

uint32_t Crc(const std::string& s) {
    return Crc32Update(0, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

// Wraps data in uncompressed LZMA2 chunks of at most 65536 bytes. 70000 bytes become chunks of
// 65536 and 4464 bytes, each behind 3 header bytes, plus the end byte: 70007 in all. Empty data
// gives no bytes, not even the end byte.
std::vector<uint8_t> StoredLzma2(const std::string& data) {
    std::vector<uint8_t> out;
    if (data.empty()) return out;
    for (size_t at = 0; at < data.size(); at += 65536) {
        const size_t n = std::min<size_t>(65536, data.size() - at);
        out.push_back(at == 0 ? 0x01 : 0x02);  // the first resets the dictionary
        // The size is stored less one, high byte first, so a full chunk fits 16 bits as FF FF and
        // 4464 becomes 11 6F.
        out.push_back(static_cast<uint8_t>((n - 1) >> 8));
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), data.begin() + at, data.begin() + at + n);
    }
    out.push_back(0x00);
    return out;
}

// Packed streams are taken as they are, while the unpacked sizes still come from files, so the two
// must belong together.
std::vector<uint8_t> SolidPayloadBytes(const std::vector<SolidFile>& files, SolidLayout* layout,
                                       const PackedStreams* packed) {
    SolidHead head = {};
    head.EntryCount = static_cast<uint32_t>(files.size());
    std::string data[kSolidStreamCount];
    std::vector<SolidEntry> entries;
    std::vector<uint8_t> names;
    int32_t chunks = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const SolidFile& f = files[i];
        SolidEntry e = {};
        e.Size = f.content.size();
        e.Crc32 = Crc(f.content);
        e.DosDateTime = f.dosDateTime;
        e.Original = kSolidNoOriginal;
        for (size_t j = 0; j < i; ++j) {
            // Only an original in the same stream qualifies, so a duplicate never refers to
            // another duplicate: of three equal files, the second and third both name entry 0.
            if (entries[j].Original == kSolidNoOriginal && files[j].stream == f.stream &&
                files[j].content == f.content) {
                e.Original = static_cast<uint32_t>(j);
                break;
            }
        }
        e.NameOffset = static_cast<uint32_t>(names.size());
        e.NameLength = static_cast<int32_t>(f.name.size());
        e.Stream = static_cast<uint8_t>(f.stream);
        e.Attributes = f.attributes;
        // The buffer grows before its address is taken, as growing may move it.
        names.resize(names.size() + f.name.size());
        ScrambleSolidName(f.name.data(), e.NameLength, names.data() + e.NameOffset);
        // A duplicate adds nothing to its stream, yet its chunks are counted below like those of
        // any other file.
        if (e.Original == kSolidNoOriginal) data[f.stream] += f.content;
        chunks += static_cast<int32_t>(SolidChunkCount(e.Size));
        entries.push_back(e);
    }
    std::vector<uint8_t> streams[kSolidStreamCount];
    for (int s = 0; s < kSolidStreamCount; ++s) {
        streams[s] = packed ? packed->bytes[s] : StoredLzma2(data[s]);
        head.Streams[s].Filter = s == kSolidPeStream ? kSolidFilterX86 : kSolidFilterNone;
        head.Streams[s].DictByte = packed ? packed->dictByte[s] : 0;
        head.Streams[s].PackedSize = streams[s].size();
        head.Streams[s].UnpackedSize = data[s].size();
    }
    head.NamesSize = static_cast<uint32_t>(names.size());

    std::vector<uint8_t> out(kSolidHeadSize + entries.size() * kSolidEntrySize);
    for (size_t i = 0; i < entries.size(); ++i) {
        EncodeSolidEntry(entries[i], out.data() + kSolidHeadSize + i * kSolidEntrySize);
    }
    out.insert(out.end(), names.begin(), names.end());
    // The head's other fields must be in place before the checksum is taken, so the head is
    // encoded here and again once TableCrc is known.
    EncodeSolidHead(head, out.data());
    const size_t tableEnd = out.size();
    for (int s = 0; s < kSolidStreamCount; ++s) {
        if (layout) {
            // Stream offsets count from the start of the payload, not of an installer.
            layout->streamOffset[s] = out.size();
            layout->streamSize[s] = streams[s].size();
        }
        out.insert(out.end(), streams[s].begin(), streams[s].end());
    }
    // The checksum ends at tableEnd, so the streams are not covered by it.
    uint32_t crc = Crc32Update(0, out.data() + kSolidCrcFrom, tableEnd - kSolidCrcFrom);
    head.TableCrc = crc;
    EncodeSolidHead(head, out.data());
    if (layout) {
        layout->tableOffset = kSolidHeadSize;
        layout->totalChunks = chunks;
    }
    return out;
}

std::vector<uint8_t> SolidInstallerBytes(const pack::InstallerSettings& settings,
                                         const std::vector<SolidFile>& files, SolidLayout* layout,
                                         const PackedStreams* packed) {
    // A local layout is used because the chunk total is needed even when the caller passes no
    // layout.
    SolidLayout l;
    const std::vector<uint8_t> payload = SolidPayloadBytes(files, &l, packed);
    std::vector<uint8_t> image = StubImage();
    ConfigBlock block = {};
    std::string error;
    EXPECT_TRUE(pack::MakeConfigBlockFromTotals(settings, static_cast<int64_t>(image.size()),
                                                static_cast<int64_t>(files.size()),
                                                static_cast<int64_t>(image.size() + payload.size()),
                                                l.totalChunks, &block, &error))
        << error;
    SetConfigBlock(&image, block);
    // The block's writer always writes today's version.
    pack::ResourceLocation location;
    EXPECT_TRUE(pack::FindConfigResource(image.data(), image.size(), &location, &error)) << error;
    // This must follow SetConfigBlock, which would overwrite the version.
    WriteLE32(image.data() + location.fileOffset + kOffFormatVersion, kSolidFormatVersion);
    image.insert(image.end(), payload.begin(), payload.end());
    if (layout) *layout = l;
    return image;
}

namespace {

// Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run and platform.
uint32_t NextLcg(uint32_t x) { return x * 1103515245u + 12345u; }

}  // namespace

// Mixes filler with x86 calls and jumps to 16 fixed targets, so the same target recurs with
// different displacements.
std::string SolidFixtureCode(size_t size) {
    static const uint8_t kFiller[] = {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0x83, 0xC4, 0x10, 0x5D, 0xC3};
    std::string out;
    uint32_t x = 1;
    while (out.size() < size) {
        x = NextLcg(x);
        const uint32_t k = (x >> 16) % 8;
        if (k < 2) {
            const uint32_t target = ((x >> 20) % 16) * 997;
            // The displacement counts from the end of the 5-byte instruction: target 997 at
            // position 100 gives 892. Targets further back wrap to a negative value.
            const uint32_t rel = target - static_cast<uint32_t>(out.size() + 5);
            out += static_cast<char>(k == 0 ? 0xE8 : 0xE9);
            for (int i = 0; i < 4; ++i) out += static_cast<char>(rel >> (8 * i));
        } else {
            // k runs from 2 to 7 here, so the 4 bytes start at index 0 to 5 and stay inside the
            // 11-byte table.
            out.append(reinterpret_cast<const char*>(kFiller) + (k - 2), 4);
        }
    }
    out.resize(size);
    return out;
}

std::string SolidFixtureText(size_t size) {
    static const char* const kWords[] = {"installatie", "bestand", "map", "de", "het", "een",
                                         "uitpakken", "programma", "setup", "Windows", "tijdelijk",
                                         "voortgang", "wachtwoord", "en", "van", "naar"};
    std::string out;
    uint32_t x = 7;
    while (out.size() < size) {
        x = NextLcg(x);
        out += kWords[(x >> 16) % 16];
        out += (x >> 24) % 9 == 0 ? "\r\n" : " ";
    }
    // The last word may overshoot, so the text is cut to size, possibly inside a word or line
    // break.
    out.resize(size);
    return out;
}

// The file holds, for each stream in order, a 4-byte little-endian length and then that many
// bytes.
PackedStreams SolidFixtureStreams() {
    const std::string all = ReadText(SourcePath("tests/fixtures/solid/streams.bin"));
    PackedStreams packed;
    size_t at = 0;
    for (int s = 0; s < kSolidStreamCount; ++s) {
        EXPECT_LE(at + 4, all.size());
        // EXPECT_LE only records the failure, so the break is what keeps the read inside the file.
        if (at + 4 > all.size()) break;
        const uint32_t n = ReadLE32u(reinterpret_cast<const uint8_t*>(all.data()) + at);
        at += 4;
        EXPECT_LE(at + n, all.size());
        if (at + n > all.size()) break;
        packed.bytes[s].assign(all.begin() + at, all.begin() + at + n);
        at += n;
    }
    return packed;
}

// Entry count and names size are read from the image, so a test that changed them gets a checksum
// over the changed range. That range must still lie within the image.
void FixSolidTableCrc(std::vector<uint8_t>* image, size_t payloadOffset) {
    uint8_t* p = image->data() + payloadOffset;
    SolidHead head = {};
    // The sizes come from the head as it stands.
    const uint32_t entries = ReadLE32u(p + 8);
    const uint32_t names = ReadLE32u(p + 12);
    const size_t tableEnd = kSolidHeadSize + static_cast<size_t>(entries) * kSolidEntrySize + names;
    (void)head;
    WriteLE32(p + 4, Crc32Update(0, p + kSolidCrcFrom, tableEnd - kSolidCrcFrom));
}

}  // namespace sfx::test
