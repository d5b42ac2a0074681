/*
 * Packs small scratch files into a payload in memory, then takes that payload apart again and
 * compares every entry with the bytes that went in. The fixture drives this in a fixed order: Add
 * writes a file and records its expected content, Pack runs WriteSolidPayload over the recorded
 * list, and Unpack decodes the result. Unpack relies on the file list and the summary left by the
 * last Pack, so neither may change in between. The plain tests at the end feed the cut planner,
 * the entry order and the PE check directly, without files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "format/solid_table.h"
#include "pack/write/solid_codec.h"
#include "pack/write/solid_payload.h"
#include "unit/lzma_reference.h"
#include "zip/crc32.h"

namespace sfx::pack {
namespace {

namespace fs = std::filesystem;

// Builds just enough of an image to be recognised: "MZ", the header offset 0x80 at 0x3C, the PE
// signature there and the little-endian machine field at 0x84. The writes are unchecked, so size
// must be at least 0x86.
std::vector<uint8_t> Pe(uint16_t machine, size_t size, uint8_t fill) {
    std::vector<uint8_t> v(size, fill);
    v[0] = 'M';
    v[1] = 'Z';
    v[0x3C] = 0x80;
    // The offset is a 32-bit field, and a fill such as 0x90 left in its upper bytes would point
    // far past the end.
    v[0x3D] = v[0x3E] = v[0x3F] = 0;
    std::memcpy(&v[0x80], "PE\0\0", 4);
    v[0x84] = static_cast<uint8_t>(machine);
    v[0x85] = static_cast<uint8_t>(machine >> 8);
    return v;
}

std::vector<uint8_t> Text(const std::string& line, size_t times) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < times; ++i) v.insert(v.end(), line.begin(), line.end());
    return v;
}

// Files in a scratch folder, packed through WriteSolidPayload into memory.
class SolidPayloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("solid_payload_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that never reached TearDown may have left under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The scratch file is named after its index in the list, so entry names with backslashes need
    // no folders on disk. After files_ is cleared the numbers start again at 0 and the old scratch
    // files are overwritten. Expected content is keyed by entry name, so a repeated name replaces
    // the earlier expectation.
    void Add(const std::string& name, const std::vector<uint8_t>& content) {
        const fs::path p = dir_ / std::to_string(files_.size());
        std::FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        SolidSource s;
        s.name = name;
        s.path = p.string();
        s.size = content.size();
        // A different stamp for each file of a list, so stamps that end up on the wrong entry are
        // noticed.
        s.dosDateTime = 0x709B22A8 + static_cast<uint32_t>(files_.size());
        files_.push_back(s);
        contents_[name] = content;
    }

    // Packs files_ with a copy of settings_ in which only the thread count is replaced. Output
    // pieces are appended to out, which is emptied first, and summary_ is handed over anew on each
    // call.
    bool Pack(unsigned threads, std::vector<uint8_t>* out, std::string* error) {
        out->clear();
        SolidPackSettings settings = settings_;
        settings.threads = threads;
        return WriteSolidPayload(
            files_, settings,
            [this](size_t i, std::string* e) -> std::FILE* {
                // Runs before the file is opened, so a test can rewrite the file and have this
                // very open see the new bytes.
                if (beforeOpen_) beforeOpen_(i);
                std::FILE* f = std::fopen(files_[i].path.c_str(), "rb");
                if (f == nullptr) *e = "cannot open " + files_[i].path;
                return f;
            },
            [out](const uint8_t* d, size_t n, std::string*) {
                out->insert(out->end(), d, d + n);
                return true;
            },
            1ull << 40, {}, &summary_, error);
    }

    // Reads the payload back as the stub does: head, table, streams, and
    // every entry's bytes from its stream or its original.
    void Unpack(const std::vector<uint8_t>& payload, std::map<std::string, std::vector<uint8_t>>* out,
                SolidHead* head, std::vector<SolidEntry>* entries) {
        ASSERT_EQ(DecodeSolidHead(payload.data(), static_cast<int32_t>(files_.size()), payload.size(),
                                  head),
                  SolidStatus::Ok);
        const uint8_t* table = payload.data() + kSolidHeadSize;
        // One running CRC over the head from kSolidCrcFrom on and then the table; the two parts
        // must be fed in this order.
        uint32_t crc = Crc32Update(0, payload.data() + kSolidCrcFrom, kSolidHeadSize - kSolidCrcFrom);
        crc = Crc32Update(crc, table, SolidTableSize(*head));
        ASSERT_EQ(CheckSolidTable(*head, table, crc, summary_.chunks), SolidStatus::Ok);
        // The second stream has to end exactly where the payload ends, with no bytes left over.
        EXPECT_EQ(SolidStreamOffset(*head, 1) + head->Streams[1].PackedSize, payload.size());
        std::vector<uint8_t> streams[2];
        for (int s = 0; s < 2; ++s) {
            SolidStreamSettings settings;
            // Filter and dictionary size are taken from the head rather than from settings_, so
            // the payload has to describe itself.
            settings.x86 = head->Streams[s].Filter == kSolidFilterX86;
            settings.dictByte = head->Streams[s].DictByte;
            std::string error;
            ASSERT_TRUE(DecodeSolidStream(
                settings, payload.data() + SolidStreamOffset(*head, s), head->Streams[s].PackedSize,
                head->Streams[s].UnpackedSize,
                [&](const uint8_t* d, size_t n, std::string*) {
                    streams[s].insert(streams[s].end(), d, d + n);
                    return true;
                },
                &error))
                << error;
        }
        // One read position per stream. Where an entry starts is the sum of the sizes of the
        // earlier entries in that stream that are not copies: with sizes 5000 and 27000 in front,
        // the third starts at 32000.
        uint64_t at[2] = {0, 0};
        entries->clear();
        for (uint32_t i = 0; i < head->EntryCount; ++i) {
            SolidEntry e;
            ReadSolidEntry(table, head->EntryCount, i, &e);
            entries->push_back(e);
            // A copy takes the bytes of its original and leaves the read position alone. The
            // lookup works only if the original has a lower index, because later entries have not
            // been read yet.
            if (e.Original == kSolidNoOriginal) {
                const auto begin = streams[e.Stream].begin() + static_cast<long>(at[e.Stream]);
                (*out)[e.Name] = std::vector<uint8_t>(begin, begin + static_cast<long>(e.Size));
                at[e.Stream] += e.Size;
            } else {
                (*out)[e.Name] = (*out)[(*entries)[e.Original].Name];
            }
            const std::vector<uint8_t>& bytes = (*out)[e.Name];
            EXPECT_EQ(Crc32Update(0, bytes.data(), bytes.size()), e.Crc32) << e.Name;
        }
    }

    fs::path dir_;
    SolidPackSettings settings_ = [] {
        SolidPackSettings s;
        s.preset = 1;
        return s;
    }();
    std::function<void(size_t index)> beforeOpen_;  // called before each open
    std::vector<SolidSource> files_;
    std::map<std::string, std::vector<uint8_t>> contents_;
    // Describes the last Pack only; a test that compares two runs must copy it in between.
    SolidPayloadSummary summary_;
};

// Covers both streams, copies, empty files and near misses in one payload. The expected sizes
// count each distinct content once.
TEST_F(SolidPayloadTest, EveryFileComesBackWithItsKindAndCopiesStoredOnce) {
    Add("APP\\BIN\\TOOL.EXE", Pe(0x014C, 20000, 0x90));
    Add("APP\\BIN\\CORE.DLL", Pe(0x8664, 30000, 0xCC));
    Add("APP\\BIN\\ARM.DLL", Pe(0xAA64, 5000, 0x11));  // not x86: the other stream
    Add("APP\\README.TXT", Text("read me\r\n", 3000));
    Add("APP\\EMPTY.LOG", {});
    Add("APP\\ALSO-EMPTY.LOG", {});
    Add("APP\\COPY\\CORE.DLL", Pe(0x8664, 30000, 0xCC));
    Add("APP\\COPY\\README.TXT", Text("read me\r\n", 3000));
    Add("APP\\NEAR.TXT", [] {  // same size and start as README.TXT, other bytes
        std::vector<uint8_t> v = Text("read me\r\n", 3000);
        v.back() = '!';
        return v;
    }());
    // Starts like an image but ends before any header offset, so it belongs in the other stream.
    Add("MZ.TXT", {'M', 'Z'});
    std::vector<uint8_t> payload;
    std::string error;
    ASSERT_TRUE(Pack(2, &payload, &error)) << error;
    // CORE.DLL and README.TXT each have one copy. The two empty files are equal as well but do not
    // count as duplicates.
    EXPECT_EQ(summary_.duplicates, 2u);

    std::map<std::string, std::vector<uint8_t>> got;
    SolidHead head;
    std::vector<SolidEntry> entries;
    Unpack(payload, &got, &head, &entries);
    EXPECT_TRUE(got == contents_);
    // TOOL.EXE with 20000 bytes and CORE.DLL with 30000; the second CORE.DLL adds nothing.
    EXPECT_EQ(head.Streams[0].UnpackedSize, 50000u);
    EXPECT_EQ(head.Streams[0].Filter, kSolidFilterX86);
    EXPECT_EQ(head.Streams[1].Filter, kSolidFilterNone);
    // ARM.DLL, README.TXT (9 bytes 3000 times), NEAR.TXT of the same length, and the two bytes of
    // MZ.TXT.
    EXPECT_EQ(head.Streams[1].UnpackedSize, 5000u + 27000 + 27000 + 2);
    std::map<std::string, SolidEntry> byName;
    // Entries are not in the order of the Add calls, so they are looked up by name.
    for (const SolidEntry& e : entries) byName[e.Name] = e;
    EXPECT_EQ(byName["APP\\BIN\\ARM.DLL"].Stream, 1);
    EXPECT_STREQ(entries[byName["APP\\COPY\\CORE.DLL"].Original].Name, "APP\\BIN\\CORE.DLL");
    EXPECT_STREQ(entries[byName["APP\\COPY\\README.TXT"].Original].Name, "APP\\README.TXT");
    EXPECT_EQ(byName["APP\\NEAR.TXT"].Original, kSolidNoOriginal);
    EXPECT_EQ(byName["APP\\ALSO-EMPTY.LOG"].Original, kSolidNoOriginal);
    for (const SolidSource& f : files_) EXPECT_EQ(byName[f.name].DosDateTime, f.dosDateTime);
}

// Repeatable bytes that hardly compress: the same seed gives the same content, which is how a test
// makes a copy. Bits 23 to 30 are used because the low bits of such a generator repeat after a
// short period.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 23);
    }
    return v;
}

// Runs once with compressible data in front of the stored files and once without, since the stream
// then has to begin with a different kind of chunk.
TEST_F(SolidPayloadTest, CompressedFilesAreStoredAtTheEndOfTheOtherStream) {
    struct Case {
        const char* what;
        bool withText;
    };
    for (const Case c : {Case{"behind compressed text", true}, Case{"alone", false}}) {
        files_.clear();
        contents_.clear();
        if (c.withText) {
            Add("DOC\\A.TXT", Text("some words to compress\n", 10000));
            Add("MEDIA\\SMALL.JPG", Noise(1000, 3));  // too small to be worth storing
        }
        Add("MEDIA\\B.PNG", Noise(300000, 1));
        Add("MEDIA\\A.JPG", Noise(70000, 2));
        Add("MEDIA\\B-COPY.PNG", Noise(300000, 1));
        std::vector<uint8_t> payload;
        std::string error;
        ASSERT_TRUE(Pack(2, &payload, &error)) << error;
        std::map<std::string, std::vector<uint8_t>> got;
        SolidHead head;
        std::vector<SolidEntry> entries;
        Unpack(payload, &got, &head, &entries);
        EXPECT_TRUE(got == contents_) << c.what;
        // The stored files cost their bytes, 3 per 64 KiB chunk and the end mark.
        const uint64_t stored = 370000 + 3 * 6 + 1;
        // B.PNG and A.JPG make 370000 bytes, which fill six chunks, so the floor is 370019. The
        // copy of B.PNG adds nothing. The larger allowance with text has to hold the packed text
        // and SMALL.JPG too.
        EXPECT_GE(head.Streams[1].PackedSize, stored) << c.what;
        EXPECT_LE(head.Streams[1].PackedSize, stored + (c.withText ? 3000 : 1100)) << c.what;
        // An LZMA chunk first (control 0xE0: all reset), or a stored one that
        // resets the dictionary.
        const uint8_t* stream = payload.data() + SolidStreamOffset(head, 1);
        // The low five bits of an LZMA control byte belong to the chunk size, so they are masked
        // off; a stored chunk's control byte is compared whole.
        EXPECT_EQ(c.withText ? stream[0] & 0xE0 : stream[0], c.withText ? 0xE0 : 0x01) << c.what;
        // The copy comes right behind its original, and the PNG files come after the JPG ones.
        EXPECT_STREQ(entries.back().Name, "MEDIA\\B-COPY.PNG") << c.what;
        EXPECT_STREQ(entries[entries.size() - 2].Name, "MEDIA\\B.PNG") << c.what;
    }
}

// A PE image whose body is code with many calls (E8/E9), for the filter.
std::vector<uint8_t> PeWithCalls(size_t size, uint32_t seed) {
    std::vector<uint8_t> v = test::X86LikeContent(size, seed);
    const std::vector<uint8_t> head = Pe(0x014C, 0x100, 0);
    // Overwrites the first 0x100 bytes with the header, so size must be no smaller than that.
    std::copy(head.begin(), head.end(), v.begin());
    return v;
}

// Text that compresses but is not one repeated line. Whole words are added until size is reached,
// then the last one is cut to fit; the same seed gives the same text.
std::vector<uint8_t> Words(size_t size, uint32_t seed) {
    const std::string words[] = {"install ", "the ", "program ", "folder ", "setup\r\n", "file "};
    std::vector<uint8_t> v;
    while (v.size() < size) {
        seed = seed * 1103515245u + 12345u;
        const std::string& w = words[(seed >> 16) % 6];
        v.insert(v.end(), w.begin(), w.end());
    }
    v.resize(size);
    return v;
}

// Packs each case with one thread and with two and demands identical bytes, so a cut must depend
// on the input and settings and not on the thread count.
TEST_F(SolidPayloadTest, SameBytesWhateverTheThreads) {
    // Small streams stay whole; a large text stream is cut in two, and so is
    // a large PE stream where it is allowed (at a place the filter allows).
    struct Case {
        const char* what;
        size_t text, code;
        uint64_t x86CutFrom;
        int cutStream;  // -1: none
    };
    const Case cases[] = {
        {"small", 5000 * 7, 40000, 64u << 20, -1},
        {"text cut", 2600000, 40000, 64u << 20, kSolidOtherStream},
        {"code cut", 30000, 3000000, 1u << 20, kSolidPeStream},
        {"code too small to be cut", 30000, 3000000, 64u << 20, -1},
    };
    for (const Case& c : cases) {
        files_.clear();
        contents_.clear();
        // The code cases differ only here: 3000000 bytes are above a limit of 1 MiB (1048576) and
        // below one of 64 MiB.
        settings_.x86CutFrom = c.x86CutFrom;
        for (int i = 0; i < 3; ++i) {
            // The index is the seed, so the three files differ. Equal ones would be stored once
            // and leave the stream too short for the case.
            Add("P" + std::to_string(i) + ".DLL", PeWithCalls(c.code / 3, static_cast<uint32_t>(i)));
            Add("T" + std::to_string(i) + ".TXT", Words(c.text / 3, static_cast<uint32_t>(i)));
        }
        Add("EMPTY.TXT", {});
        Add("EMPTY.DLL", {});
        std::vector<uint8_t> one, two;
        std::string error;
        ASSERT_TRUE(Pack(1, &one, &error)) << c.what << ": " << error;
        // The second Pack overwrites summary_, so the first result is kept for the comparison.
        const SolidPayloadSummary first = summary_;
        ASSERT_TRUE(Pack(2, &two, &error)) << c.what << ": " << error;
        EXPECT_TRUE(one == two) << c.what;
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(summary_.cuts[s], first.cuts[s]) << c.what;
            // A cut of 0 means the stream is whole. With cutStream -1 neither index matches, so
            // both streams must be uncut.
            EXPECT_EQ(summary_.cuts[s] != 0, s == c.cutStream) << c.what << " stream " << s;
        }
        std::map<std::string, std::vector<uint8_t>> got;
        SolidHead head;
        std::vector<SolidEntry> entries;
        Unpack(two, &got, &head, &entries);
        EXPECT_TRUE(got == contents_) << c.what;
    }
}

TEST_F(SolidPayloadTest, AFileAcrossTheCutIsCheckedWhole) {
    // Three text files with the cut in the middle one; after the first pass
    // the middle one changes before the cut (in the first piece's part, same
    // size). The piece that reads only its end sees the same bytes there,
    // yet the change is found.
    for (int i = 0; i < 3; ++i) {
        Add("T" + std::to_string(i) + ".TXT", Words(900000, static_cast<uint32_t>(i)));
    }
    int opens = 0;
    beforeOpen_ = [&](size_t index) {
        // Only opens of the middle file are counted, because the index test comes first; the
        // second of them triggers the change.
        if (index != 1 || ++opens != 2) return;
        std::vector<uint8_t> changed = contents_["T1.TXT"];
        // Same length, other content: a check of the size alone would miss it.
        changed[100] ^= 0x20;
        std::FILE* f = std::fopen(files_[1].path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(changed.data(), 1, changed.size(), f);
        std::fclose(f);
    };
    std::vector<uint8_t> payload;
    std::string error;
    EXPECT_FALSE(Pack(2, &payload, &error));
    EXPECT_EQ(error, files_[1].path + " changed while it was packed: pack again");
    beforeOpen_ = nullptr;
    // Writes the unchanged text to a new scratch file at the end of the list; the next line drops
    // the entry of the altered one, so there are three files again.
    Add("T1.TXT", Words(900000, 1));  // the scratch file as it was
    files_.erase(files_.begin() + 1);
    ASSERT_TRUE(Pack(2, &payload, &error)) << error;
    // In the stream T1.TXT covers bytes 900000 to 1800000, so a cut between these bounds shows
    // that this file really spans both pieces.
    EXPECT_GT(summary_.cuts[kSolidOtherStream], 900000u);
    EXPECT_LT(summary_.cuts[kSolidOtherStream], 1800000u);
}

// The expected cut gives both lanes the same weighted work. For 2 MiB of code and 10 MiB of text
// the work is 110 + 1000 = 1110, so each lane gets 555 and the text is cut at 5.55 MiB. For 100
// MiB of code and 10 MiB of text it is 6500, and 3250 / 55 puts the cut at about 59.1 MiB of the
// code.
TEST(SolidCutPlan, EvensOutTwoLanesOfWork) {
    const uint64_t M = 1u << 20;
    SolidPackSettings d;
    d.x86Work = 55;  // the PE stream's byte weighs 0.55 of the other's
    // Two bytes less than 2 MiB would split into halves one byte below this minimum, so that case
    // stays whole.
    d.minPiece = M;
    d.x86CutFrom = 64 * M;
    struct Case {
        const char* what;
        uint64_t pe, other;
        int stream;
        uint64_t at;  // 0: no cut
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0},
        {"even enough", 20 * M, 10 * M, 0, 0},
        {"text only", 0, 10 * M, kSolidOtherStream, 5 * M},
        {"text outweighs code", 2 * M, 10 * M, kSolidOtherStream, (2 * M * 55 + 10 * M * 100) / 200},
        {"pieces too small", 0, 2 * M - 2, 0, 0},
        {"code only, below the size for cutting it", 60 * M, 0, 0, 0},
        {"code only, large", 100 * M, 0, kSolidPeStream, 50 * M},
        {"code outweighs text", 100 * M, 10 * M, kSolidPeStream, (100 * M * 55 + 10 * M * 100) / 110},
    };
    for (const Case& c : cases) {
        const uint64_t coded[2] = {c.pe, c.other};
        const SolidCut cut = PlanSolidCut(coded, d);
        EXPECT_EQ(cut.at, c.at) << c.what;
        // Without a cut the stream number carries no meaning and is not compared.
        if (c.at != 0) EXPECT_EQ(cut.stream, c.stream) << c.what;
    }
}

TEST_F(SolidPayloadTest, OnlyOneKindLeavesTheOtherStreamEmpty) {
    Add("A.TXT", Text("a", 100));
    std::vector<uint8_t> payload;
    std::string error;
    ASSERT_TRUE(Pack(2, &payload, &error)) << error;
    std::map<std::string, std::vector<uint8_t>> got;
    SolidHead head;
    std::vector<SolidEntry> entries;
    // Unpack decodes both streams, so zero packed bytes must also decode without an error.
    Unpack(payload, &got, &head, &entries);
    EXPECT_EQ(head.Streams[0].PackedSize, 0u);
    EXPECT_EQ(head.Streams[0].UnpackedSize, 0u);
    EXPECT_TRUE(got == contents_);
    EXPECT_EQ(head.Streams[1].DictByte, 0) << "a small stream asks for a small dictionary";
}

TEST_F(SolidPayloadTest, AFileThatChangesOrVanishesIsNamed) {
    Add("A.TXT", Text("a", 100));
    Add("B.TXT", Text("b", 100));
    files_[1].size = 99;  // listed at another size than it has
    std::vector<uint8_t> payload;
    std::string error;
    EXPECT_FALSE(Pack(2, &payload, &error));
    EXPECT_NE(error.find(files_[1].path + " changed while it was packed"), std::string::npos) << error;
    // With the size right again, only the missing file can make the next Pack fail.
    files_[1].size = 100;
    fs::remove(files_[1].path);
    EXPECT_FALSE(Pack(2, &payload, &error));
    // The opener's message must arrive unaltered, with nothing left of the previous error.
    EXPECT_EQ(error, "cannot open " + files_[1].path);
}

// Within a stream the order is extension, then file name, then folder: C\A.DLL (4) comes before
// A\C.DLL (1), whose copy (5) follows. Letter case is ignored, or Z\B.TXT (0) would come before
// A\B.txt (2).
TEST(SolidEntryOrder, StreamsThenExtensionsThenNamesCopiesBehindTheirOriginal) {
    const std::vector<std::string> names = {"Z\\B.TXT", "A\\C.DLL", "A\\B.txt", "B\\A.EXE",
                                            "C\\A.DLL", "D\\C.DLL", "A.HTML"};
    const std::vector<uint8_t> kinds = {1, 0, 1, 0, 0, 0, 1};
    const std::vector<uint32_t> original = {kSolidNoOriginal, kSolidNoOriginal, kSolidNoOriginal,
                                            kSolidNoOriginal, kSolidNoOriginal, 1, kSolidNoOriginal};
    const std::vector<size_t> want = {4, 1, 5, 3, 6, 2, 0};
    EXPECT_EQ(SolidEntryOrder(names, kinds, original), want);
}

TEST(SolidPe, X86AndX64ImagesOnly) {
    struct Case { std::vector<uint8_t> head; bool pe; };
    std::vector<uint8_t> shortHeader = Pe(0x014C, 0x200, 0);
    // Keeps only the low byte of the machine field at 0x84, so the check must see that both bytes
    // are present before reading them.
    shortHeader.resize(0x85);  // the machine field cut off
    std::vector<uint8_t> farHeader = Pe(0x014C, 0x200, 0);
    farHeader[0x3D] = 0x10;  // e_lfanew 0x1080, past the bytes
    const Case cases[] = {
        {Pe(0x014C, 0x200, 0), true}, {Pe(0x8664, 0x200, 0), true}, {Pe(0xAA64, 0x200, 0), false},
        {Pe(0x01C4, 0x200, 0), false}, {shortHeader, false},        {farHeader, false},
        {{'M', 'Z'}, false},          {std::vector<uint8_t>(0x200, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsX86PeImage(c.head.data(), c.head.size()), c.pe);
}

}  // namespace
}  // namespace sfx::pack
