// The solid payload (format version 7) end to end: installers from the tests'
// solid builder, run silently under wine64, checked on disk and in the log,
// with the same outcomes and messages as today's records for the same kinds
// of failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/le32.h"
#include "format/payload_record.h"
#include "support/solid_builder.h"
#include "e2e/stub_run.h"
#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

// Content without E8 or E9 bytes (the builder's stream 0 is marked for the
// x86 filter, which only changes what follows those opcodes).
std::string CodeLike(size_t size, uint32_t seed) {
    std::string s = NoiseBytes(size, seed);
    for (char& c : s) {
        // Masking with 0xFE drops the lowest bit, so one test catches both opcodes: 0xE9 & 0xFE is
        // 0xE8 and is replaced, while 0xEA stays 0xEA and is kept. The length does not change, so
        // callers still get exactly size bytes.
        if ((static_cast<uint8_t>(c) & 0xFE) == 0xE8) c = 0x55;
    }
    return s;
}

uint32_t DosStamp(uint16_t date, uint16_t time) { return MakeRecordDosDateTime(date, time); }

TEST(SolidExtraction, FilesByteForByteWithTimesAttributesAndDuplicates) {
    StubRun f{"solid"};
    const std::string dll = CodeLike(300000, 1);  // more than one stored chunk and one write
    const std::string readme = "lees mij\r\n";
    // 24593 bytes: three full blocks of 8192 and 17 bytes over, so the last piece is a partial
    // one.
    const std::string big = NoiseBytes(3 * 8192 + 17, 7);
    // DOS times count in steps of two seconds, so 58 is the last second of a day they can hold. An
    // odd second here would not come back equal in the checks below.
    const uint32_t leap = DosStamp(MakeDosDate(2020, 2, 29), MakeDosTime(23, 59, 58));
    const std::vector<SolidFile> files = {
        {"SETUP.EXE", CodeLike(5000, 2), 0x709B22A8, 0x20, kSolidPeStream},
        {"BIN\\TOOL.DLL", dll, 0x709B22A8, 0x20, kSolidPeStream},
        {"README.TXT", readme, 0x709B22A8, 0x20, kSolidOtherStream},
        {"DOC\\SUB\\DEEP.TXT", big, leap, 0x20, kSolidOtherStream},
        {"EMPTY.TXT", "", 0x709B22A8, 0x20, kSolidOtherStream},
        {"HIDDEN.TXT", "verborgen", 0x709B22A8, 0x23, kSolidOtherStream},  // read-only, hidden
        {"COPY\\README.TXT", readme, leap, 0x20, kSolidOtherStream},      // stored once
        {"COPY\\TOOL.DLL", dll, 0x709B22A8, 0x20, kSolidPeStream},       // after the other stream
    };
    // No setup command is set. The extracted files then stay in the working folder after the run,
    // which all the checks below need.
    WriteBytes(f.exe(), SolidInstallerBytes(pack::InstallerSettings(), files));
    const RunResult r = f.Run();
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(f.log(), "");

    // All three times from the entry (read before the contents).
    FILETIME created, accessed, written;
    ASSERT_TRUE(GetFileTimes(f.work() + "DOC\\SUB\\DEEP.TXT", &created, &accessed, &written));
    const FILETIME expected = DosToUtcFileTime(MakeDosDate(2020, 2, 29), MakeDosTime(23, 59, 58));
    EXPECT_TRUE(SameTime(created, expected));
    EXPECT_TRUE(SameTime(accessed, expected));
    EXPECT_TRUE(SameTime(written, expected));
    ASSERT_TRUE(GetFileTimes(f.work() + "COPY\\README.TXT", &created, &accessed, &written));
    EXPECT_TRUE(SameTime(written, expected));  // a duplicate keeps its own time

    // The whole tree is compared, so a stray file fails the test as much as a lost one. The
    // folders have no entries of their own in the list above; they come from the paths of the
    // files.
    EXPECT_EQ(ListTree(f.work()),
              (std::vector<std::string>{"BIN\\", "BIN\\TOOL.DLL", "COPY\\", "COPY\\README.TXT",
                                        "COPY\\TOOL.DLL", "DOC\\", "DOC\\SUB\\", "DOC\\SUB\\DEEP.TXT",
                                        "EMPTY.TXT", "HIDDEN.TXT", "README.TXT", "SETUP.EXE"}));
    for (const SolidFile& file : files) {
        EXPECT_EQ(ReadText(f.work() + file.name), file.content) << file.name;
    }
    const DWORD hidden = GetFileAttributesA((f.work() + "HIDDEN.TXT").c_str());
    // 0x27 keeps the read-only (0x01), hidden (0x02), system (0x04) and archive (0x20) bits and
    // leaves out others the file system may report. 0x23 is archive, hidden and read-only
    // together.
    EXPECT_EQ(hidden & 0x27, 0x23u);
    EXPECT_EQ(GetFileAttributesA((f.work() + "README.TXT").c_str()) & 0x27,
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

// Streams packed by liblzma (LZMA chunks, the x86 filter, a 4 KiB dictionary
// that wraps many times), split into files at odd places.
TEST(SolidExtraction, StreamsPackedByLiblzma) {
    StubRun f{"solid"};
    const std::string code = SolidFixtureCode(40000);
    const std::string text = SolidFixtureText(60000);
    // The pieces of each stream, joined in this order, must give the fixture's text or code again,
    // because the packed streams passed in below are not made from this list. The cuts leave
    // SETUP.EXE with 25001 bytes and README.TXT with only 3.
    const std::vector<SolidFile> files = {
        {"SETUP.EXE", code.substr(0, 25001), 0x709B22A8, 0x20, kSolidPeStream},
        {"BIN\\A.DLL", code.substr(25001), 0x709B22A8, 0x20, kSolidPeStream},
        {"DOC\\README.TXT", text.substr(0, 3), 0x709B22A8, 0x20, kSolidOtherStream},
        {"DOC\\B.TXT", text.substr(3), 0x709B22A8, 0x20, kSolidOtherStream},
    };
    const PackedStreams packed = SolidFixtureStreams();
    WriteBytes(f.exe(), SolidInstallerBytes(pack::InstallerSettings(), files, nullptr, &packed));
    EXPECT_EQ(f.Run().exitCode, 0u);
    EXPECT_EQ(f.log(), "");
    for (const SolidFile& file : files) {
        // Compared inside EXPECT_TRUE, so a mismatch prints the file's name and not both contents,
        // which run to tens of thousands of bytes.
        EXPECT_TRUE(ReadText(f.work() + file.name) == file.content) << file.name;
    }
}

TEST(SolidExtraction, PathPrefixIsDroppedAndOnlyOneStreamMayBeThere) {
    StubRun f{"solid"};
    pack::InstallerSettings s;
    s.pathPrefix = "C:\\SRC\\";
    WriteBytes(f.exe(), SolidInstallerBytes(s, {{"C:\\SRC\\BIN\\A.DLL", "a"}, {"X:\\ABC\\BIN\\B.DLL", "b"},
                                                {"C:\\SRC\\TOP.TXT", "top"}}));
    EXPECT_EQ(f.Run().exitCode, 0u);
    EXPECT_EQ(ListTree(f.work()), (std::vector<std::string>{"BIN\\", "BIN\\A.DLL", "BIN\\B.DLL", "TOP.TXT"}));
    EXPECT_EQ(ReadText(f.work() + "TOP.TXT"), "top");
}

// The clean-up after the setup program reads the same table: the working
// folder goes, with everything the run wrote.
TEST(SolidExtraction, CleanUpRemovesWhatTheRunWrote) {
    StubRun f{"solid"};
    pack::InstallerSettings s;
    // No file of this name is packed, so the start fails with 2 (file not found) after the
    // extraction is complete. The clean-up must run on this path too, down to the nested folder
    // and the duplicate.
    s.setupCommand = "MISSING.EXE /x";
    WriteBytes(f.exe(), SolidInstallerBytes(s, {{"SETUP.EXE", CodeLike(100, 3), 0x709B22A8, 0x20, 0},
                                                {"DATA\\ONE.TXT", "one"},
                                                {"DATA\\SUB\\TWO.TXT", "two"},
                                                {"DATA\\SUB\\COPY.TXT", "two"}}));
    const RunResult r = f.Run();
    EXPECT_EQ(f.log(), LogLine("WinExec mislukt: return=2"));
    EXPECT_EQ(r.exitCode, 16u);
    EXPECT_FALSE(DirExists(f.work()));
}

struct FailureCase {
    const char* what;
    std::vector<SolidFile> files;
    // Null runs the image as built. Otherwise it changes the image in place; the offsets in layout
    // count from payload, so the two must be added. A plain function pointer takes only lambdas
    // without captures, so a case gets all it needs through the arguments.
    void (*alter)(std::vector<uint8_t>* image, const SolidLayout& layout, size_t payload);
    std::vector<std::string> logLines;  // "%W" stands for the working folder
    DWORD exitCode;
    std::vector<std::string> leftInWork;
};


// Filled in two steps: DecompressFailed puts in the name for %s while the cases are built, and %W
// waits for ExpandWork, since the working folder belongs to a StubRun that does not exist yet.
const char* const kDecompressFailed =
    "De decompressie van %W%s is mislukt. Er is waarschijnlijk niet genoeg schijfruimte vrij in de TEMP "
    "directory.";

std::string DecompressFailed(const std::string& name) {
    std::string line = kDecompressFailed;
    line.replace(line.find("%s"), 2, name);
    return line;
}

TEST(SolidExtraction, FailureCodes) {
    // Both files go into stream 1 as one stored chunk: a 3-byte head, then "alphabravo". So
    // "bravo" starts at 3 + 5 = 8, and byte 2 is the low byte of the size less one: 9 for ten
    // bytes. Lowering it to 8 leaves nine bytes, one too few for "bravo". Other contents here
    // would shift the offsets used below.
    const std::vector<SolidFile> two = {{"A.TXT", "alpha"}, {"SUB\\B.TXT", "bravo"}};
    const std::vector<FailureCase> cases = {
        {"file shorter than the expected size", two,
         [](std::vector<uint8_t>* image, const SolidLayout&, size_t) { image->pop_back(); },
         {"Dit bestand is niet het juiste formaat of is beschadigd en kan niet worden gebruikt."}, 5, {}},
        {"a name that climbs out of the working folder: nothing is written",
         {{"A.TXT", "a"}, {"..\\..\\EVIL.TXT", "evil"}}, nullptr,
         {"Extract mislukt: return van extract=-7"}, 7, {}},
        {"the head's mark damaged", two,
         [](std::vector<uint8_t>* image, const SolidLayout&, size_t payload) { (*image)[payload] ^= 1; },
         {"Extract mislukt: return van extract=-7"}, 7, {}},
        {"the table damaged", two,
         [](std::vector<uint8_t>* image, const SolidLayout& l, size_t payload) {
             (*image)[payload + l.tableOffset + 3] ^= 0x40;  // a size byte of the first entry
         },
         {"Extract mislukt: return van extract=-7"}, 7, {}},
        {"a dictionary beyond 16 MiB", two,
         [](std::vector<uint8_t>* image, const SolidLayout&, size_t payload) {
             (*image)[payload + 36 + 1] = 25;  // stream 1's dictionary byte
             // Without a renewed checksum the table could be refused for that alone, with the same
             // log line and exit code, and the case would pass without the dictionary size being
             // looked at.
             FixSolidTableCrc(image, payload);
         },
         {"Extract mislukt: return van extract=-7"}, 7, {}},
        {"stream damaged at its start: the first file fails and the clean-up removes it", two,
         [](std::vector<uint8_t>* image, const SolidLayout& l, size_t payload) {
             (*image)[payload + l.streamOffset[1]] = 0x03;  // no such chunk
         },
         {DecompressFailed("A.TXT")}, 14, {}},
        {"a file's bytes damaged: it fails its CRC-32; the clean-up removes it and the earlier files",
         two,
         [](std::vector<uint8_t>* image, const SolidLayout& l, size_t payload) {
             (*image)[payload + l.streamOffset[1] + 3 + 5] ^= 0x20;  // "bravo" -> "Bravo"
         },
         {DecompressFailed("SUB\\B.TXT")}, 14, {}},
        {"stream shorter than its files", two,
         [](std::vector<uint8_t>* image, const SolidLayout& l, size_t payload) {
             // One chunk's size cut by one: the stream ends inside the last file.
             (*image)[payload + l.streamOffset[1] + 2] -= 1;
         },
         {DecompressFailed("SUB\\B.TXT")}, 14, {}},
        {"a folder whose parent is a file", {{"A.TXT", "a"}, {"A.TXT\\B\\C.TXT", "c"}}, nullptr,
         {"Kon directory %WA.TXT\\B niet aanmaken.", "Extract mislukt: return van extract=-13"}, 13, {}},
        {"a file of the name that is read-only is not written over; the clean-up removes it "
         "all the same",
         {{"A.TXT", "a", 0x709B22A8, 0x21}, {"A.TXT", "again"}}, nullptr,
         {DecompressFailed("A.TXT")}, 14, {}},
        {"a read-only file written before a later failure is removed by the clean-up",
         {{"A.TXT", "a", 0x709B22A8, 0x21}, {"SUB\\B.TXT", "bravo"}},
         [](std::vector<uint8_t>* image, const SolidLayout& l, size_t payload) {
             (*image)[payload + l.streamOffset[1] + 3 + 1] ^= 0x20;  // "bravo" -> "Bravo"
         },
         {DecompressFailed("SUB\\B.TXT")}, 14, {}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new run folder and a newly built image for each case, so neither leftovers nor damage
        // carry over to the next.
        StubRun f{"solid"};
        SolidLayout layout;
        std::vector<uint8_t> image = SolidInstallerBytes(pack::InstallerSettings(), c.files, &layout);
        // The payload begins right where the stub's own bytes end, so the stub's size is its
        // offset in the image.
        if (c.alter != nullptr) c.alter(&image, layout, StubImage().size());
        WriteBytes(f.exe(), image);
        const RunResult r = f.Run();
        std::string expectedLog;
        for (const std::string& line : c.logLines) expectedLog += LogLine(ExpandWork(line, f.work()));
        // The full log is compared, so an extra line or a different order fails as well.
        EXPECT_EQ(f.log(), expectedLog);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Empty in each case, also where files had been written before the failure: a failed run
        // must take them away again.
        EXPECT_EQ(ListTree(f.work()), c.leftInWork);
    }
}

}  // namespace
}  // namespace sfx::test
