// The extraction run end to end: installers built with the pack library, run
// silently under wine64, checked on disk and in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/stub_run.h"
#include "support/win/test_support_win.h"
#include "format/le32.h"
#include "format/payload_record.h"

namespace sfx::test {
namespace {

// The four records cover different routes through the stub: a plain file, a stored one spanning
// several chunks, a compressed one two folders deep, and an empty one. Neither folder has a record
// of its own, so BIN and BIN\SUB have to be created from the file names.
TEST(Extraction, PayloadExtractsByteForByteWithTimesAndNestedFolders) {
    StubRun f;
    // 3 * 8192 + 17 is 24593 bytes. Stored data does not shrink, so the record needs three full
    // chunks and a partial one.
    const std::string big = NoiseBytes(3 * 8192 + 17, 7);  // several chunks, stored
    const std::string text(50000, 'x');                       // compresses well
    const std::vector<RecordSpec> records = {
        FileRecord("README.TXT", "hello\r\n"),
        FileRecord("BIN\\TOOL.DAT", big, 0x22A8, 0x709B, /*store=*/true),
        FileRecord("BIN\\SUB\\DEEP.TXT", text, MakeDosDate(2020, 2, 29),
                   MakeDosTime(23, 59, 58)),
        FileRecord("EMPTY.TXT", ""),
    };
    WriteInstaller(f.exe(), pack::InstallerSettings(), records);
    const RunResult r = f.Run();
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(f.log(), "");

    // All three times from the record: 1997-05-08 14:04:54 local time (read
    // before the contents, which would move the access time).
    FILETIME created, accessed, written;
    // This is an ASSERT because the FILETIMEs start uninitialised; after a failed read the
    // comparisons below would mean nothing.
    ASSERT_TRUE(GetFileTimes(f.work() + "BIN\\TOOL.DAT", &created, &accessed, &written));
    // Worked through: 0x22A8 holds year 17 (1980 + 17), month 5, day 8; 0x709B holds hour 14,
    // minute 4 and 27 two-second steps, giving 54 seconds. The expected value goes through the
    // local-to-UTC conversion, so the test does not depend on the machine's time zone.
    const FILETIME expected = DosToUtcFileTime(0x22A8, 0x709B);
    EXPECT_TRUE(SameTime(created, expected));
    EXPECT_TRUE(SameTime(accessed, expected));
    EXPECT_TRUE(SameTime(written, expected));
    // A leap day together with 23:59:58, the last moment of a day that DOS time can hold, since it
    // counts in steps of two seconds.
    ASSERT_TRUE(GetFileTimes(f.work() + "BIN\\SUB\\DEEP.TXT", &created, &accessed, &written));
    EXPECT_TRUE(SameTime(written, DosToUtcFileTime(MakeDosDate(2020, 2, 29),
                                                  MakeDosTime(23, 59, 58))));
    // With no setup command the files are the result and stay.
    EXPECT_EQ(ListTree(f.work()),
              (std::vector<std::string>{"BIN\\", "BIN\\SUB\\", "BIN\\SUB\\DEEP.TXT",
                                        "BIN\\TOOL.DAT", "EMPTY.TXT", "README.TXT"}));
    EXPECT_EQ(ReadText(f.work() + "README.TXT"), "hello\r\n");
    EXPECT_EQ(ReadText(f.work() + "BIN\\TOOL.DAT"), big);
    EXPECT_EQ(ReadText(f.work() + "BIN\\SUB\\DEEP.TXT"), text);
    // An empty string says little by itself; the listing above is what proves that EMPTY.TXT was
    // created.
    EXPECT_EQ(ReadText(f.work() + "EMPTY.TXT"), "");

    // The archive attribute from the member's attribute byte.
    EXPECT_EQ(GetFileAttributesA((f.work() + "README.TXT").c_str()) & FILE_ATTRIBUTE_ARCHIVE,
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    // No temporary archive is left anywhere.
    for (const std::string& e : ListTree(f.work())) EXPECT_EQ(e.find("~KV_CMPX"), std::string::npos);
}

// Only the length of the prefix counts. "C:\SRC\" has 7 characters, so 7 are cut from each name,
// and "X:\ABC\BIN\B.DLL" becomes "BIN\B.DLL" although its beginning differs from the prefix.
TEST(Extraction, PathPrefixIsDroppedWithoutComparing) {
    StubRun f;
    pack::InstallerSettings s;
    s.pathPrefix = "C:\\SRC\\";
    WriteInstaller(f.exe(), s,
                   {FileRecord("C:\\SRC\\BIN\\A.DLL", "a"), FileRecord("X:\\ABC\\BIN\\B.DLL", "b"),
                    FileRecord("C:\\SRC\\TOP.TXT", "top")});
    EXPECT_EQ(f.Run().exitCode, 0u);
    EXPECT_EQ(ListTree(f.work()),
              (std::vector<std::string>{"BIN\\", "BIN\\A.DLL", "BIN\\B.DLL", "TOP.TXT"}));
}

TEST(Extraction, ChunkBoundaries) {
    // Around the 8192-byte chunk: one byte short, exactly one chunk with no remainder, a second
    // chunk of a single byte, and two full chunks.
    for (size_t size : {size_t{8191}, size_t{8192}, size_t{8193}, size_t{16384}}) {
        StubRun f;
        // Stored, so the record's data is the content plus the archive's headers;
        // shape the content so that the data size hits the boundary.
        const size_t overhead = FileRecord("F.BIN", "", 0x22A8, 0x709B, true).archive.size();
        // The overhead was measured on an empty record with the same name and the same store flag.
        // Both must stay equal here, or the archive misses the wanted size.
        const std::string content = NoiseBytes(size - overhead, 3);
        const RecordSpec r = FileRecord("F.BIN", content, 0x22A8, 0x709B, true);
        // Stops the test if the archive is not exactly the wanted size; otherwise it could pass
        // without ever touching the boundary.
        ASSERT_EQ(r.archive.size(), size);
        WriteInstaller(f.exe(), pack::InstallerSettings(), {r});
        EXPECT_EQ(f.Run().exitCode, 0u) << size;
        EXPECT_EQ(ReadText(f.work() + "F.BIN"), content) << size;
    }
}

// Counterpart of the first case in FailureCodes: a file that is one byte short is refused, while
// extra bytes at the end do no harm.
TEST(Extraction, BytesBehindTheLastRecordAreIgnored) {
    StubRun f;
    std::vector<uint8_t> image = InstallerBytes(pack::InstallerSettings(), {FileRecord("A.TXT", "a")});
    image.insert(image.end(), 5000, 0xEE);  // a signature, say
    WriteBytes(f.exe(), image);
    EXPECT_EQ(f.Run().exitCode, 0u);
    EXPECT_EQ(ReadText(f.work() + "A.TXT"), "a");
}

// A failed run, its log and what stays behind.
struct FailureCase {
    const char* what;
    std::vector<RecordSpec> records;
    // Null when the records alone bring about the failure and the image is run as built.
    void (*alter)(std::vector<uint8_t>* image);
    std::vector<std::string> logLines;  // "%W" stands for the working folder
    DWORD exitCode;
    std::vector<std::string> leftInWork;
};


// Overwrites four bytes in place, so the image keeps its size and offsets worked out earlier stay
// valid. The caller must pass an offset with four bytes left behind it.
void Patch32(std::vector<uint8_t>* image, size_t offset, uint32_t value) {
    WriteLE32(image->data() + offset, value);
}

// Start of the first record, which is also where its name length field lies.
size_t PayloadOffset(const std::vector<uint8_t>& image) {
    return static_cast<size_t>(GetConfigBlock(image).PayloadOffset);
}

// Where the log line quotes a return value, the exit code is the same number without its sign: -6
// in the log, 6 from the process.
TEST(Extraction, FailureCodes) {
    const std::vector<FailureCase> cases = {
        {"file shorter than the expected size",
         {FileRecord("A.TXT", "a")},
         [](std::vector<uint8_t>* image) { image->pop_back(); },
         {"Dit bestand is niet het juiste formaat of is beschadigd en kan niet worden gebruikt."},
         5,
         {}},
        {"record count beyond the records",
         {FileRecord("A.TXT", "a"), FileRecord("SUB\\B.TXT", "b")},
         [](std::vector<uint8_t>* image) {
             // The block is read, changed and written back whole. Only the count changes, so it
             // asks for a third record while the payload still holds two.
             ConfigBlock b = GetConfigBlock(*image);
             b.RecordCount = 3;
             SetConfigBlock(image, b);
         },
         {"Extract mislukt: return van extract=-6"},
         6,
         {}},
        {"name length 0 in the second record",
         {FileRecord("A.TXT", "a"), FileRecord("B.TXT", "b")},
         [](std::vector<uint8_t>* image) {
             // Steps over the first record: 4 bytes of name length, 5 for "A.TXT", 8 for two
             // 32-bit fields, the second being the data size, then the archive. The result is the
             // second record's name length field.
             const size_t first = PayloadOffset(*image) + 4 + 5 + 8 +
                                  FileRecord("A.TXT", "a").archive.size();
             Patch32(image, first, 0);
         },
         {"Extract mislukt: return van extract=-7"},
         7,
         {}},
        {"name length 261",
         {FileRecord("A.TXT", "a")},
         [](std::vector<uint8_t>* image) { Patch32(image, PayloadOffset(*image), 261); },
         {"Extract mislukt: return van extract=-7"},
         7,
         {}},
        {"data size 0: the chain and the empty temporary archive go too",
         {FileRecord("SUB\\A.TXT", "a")},
         [](std::vector<uint8_t>* image) { Patch32(image, PayloadOffset(*image) + 4 + 9 + 4, 0); },
         {"Extract mislukt: return van extract=-7"},
         7,
         {}},
        {"a name that climbs out of the working folder",
         {FileRecord("A.TXT", "a"), FileRecord("..\\..\\EVIL.TXT", "evil")},
         nullptr,
         {"Extract mislukt: return van extract=-7"},
         7,
         {}},
        {"data running past the end of the file",
         {FileRecord("A.TXT", "a"), FileRecord("B.TXT", std::string(20000, 'b'))},
         [](std::vector<uint8_t>* image) {
             const size_t second = PayloadOffset(*image) + 4 + 5 + 8 +
                                   FileRecord("A.TXT", "a").archive.size();
             // Skips the name length, "B.TXT" and the first 32-bit field to reach the data size.
             // 30000 is more than the file still holds.
             Patch32(image, second + 4 + 5 + 4, 30000);
         },
         {"Extract mislukt: return van extract=-9"},
         9,
         {}},
        {"a folder where the temporary archive must go",
         {FileRecord("~KV_CMPX.~~~\\X.TXT", "x"), FileRecord("Y.TXT", "y")},
         nullptr,
         {"Kon doelbestand %W~KV_CMPX.~~~ niet aanmaken.  Foutnummer: 13",
          "Extract mislukt: return van extract=-8"},
         8,
         {}},
        {"a folder whose parent is a file",
         {FileRecord("A.TXT", "a"), FileRecord("A.TXT\\B\\C.TXT", "c")},
         nullptr,
         {"Kon directory %WA.TXT\\B niet aanmaken.", "Extract mislukt: return van extract=-13"},
         13,
         {}},
        {"a member whose CRC does not match: it goes, with the earlier files",
         {FileRecord("A.TXT", "a"), FileRecord("SUB\\B.TXT", "bravo")},
         [](std::vector<uint8_t>* image) {
             // The CRC in the second record's central header.
             const size_t second = PayloadOffset(*image) + 4 + 5 + 8 +
                                   FileRecord("A.TXT", "a").archive.size();
             // Here the name is "SUB\B.TXT", hence 9 bytes instead of 5. The sum is the start of
             // the second record's archive.
             const size_t data = second + 4 + 9 + 8;
             // The ZIP end record is 22 bytes when it has no comment, and its field at 16 gives
             // the central directory's offset from the archive's start, so data is added. This
             // relies on the second record being the last thing in the image.
             const size_t central = data + ReadLE32(image->data() + image->size() - 22 + 16);
             (*image)[central + 16] ^= 0xFF;
         },
         {"De decompressie van %WSUB\\B.TXT is mislukt. Er is waarschijnlijk niet genoeg "
          "schijfruimte vrij in de TEMP directory."},
         14,
         {}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new run for each case, so that no log or file from an earlier one can affect the
        // result.
        StubRun f;
        std::vector<uint8_t> image = InstallerBytes(pack::InstallerSettings(), c.records);
        if (c.alter != nullptr) c.alter(&image);
        WriteBytes(f.exe(), image);
        const RunResult r = f.Run();
        std::string expectedLog;
        // The working folder is known only once the run object exists, so "%W" is filled in here.
        // The folder ends in a backslash, which is why the table writes "%WA.TXT" without one.
        for (const std::string& line : c.logLines) expectedLog += LogLine(ExpandWork(line, f.work()));
        EXPECT_EQ(f.log(), expectedLog);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // An empty list would also fit a folder that is still there but empty; the next check
        // looks for the folder itself.
        EXPECT_EQ(ListTree(f.work()), c.leftInWork);
        // A failed run leaves no working folder behind.
        EXPECT_TRUE(WorkDirsIn(f.temp.dirPath()).empty());
    }
}

}  // namespace
}  // namespace sfx::test
