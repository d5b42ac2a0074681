// The ZIP reader core over archives in memory: results, written bytes,
// progress, pumping, and every malformed form it must refuse.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "zip/zip_name.h"
#include "zip/zip_reader.h"
#include "support/test_support.h"
#include "support/zip_memory_extract.h"

namespace sfx::test {
namespace {

// The rules every extraction keeps, whatever its result.
void ExpectOrderlyRun(const MemoryExtraction& x) {
    // These checks sit in a void function because the ASSERT macros return without a value. A
    // failed ASSERT leaves this function only; the calling test goes on.
    EXPECT_LE(x.largestRead, kZipBlockSize);
    EXPECT_LE(x.largestWrite, kZipBlockSize);
    EXPECT_FALSE(x.nestedOpen);
    EXPECT_FALSE(x.memberOpen) << "a member was left open";
    EXPECT_EQ(x.opened.size(), x.closed.size());
    const std::string& e = x.events;
    // The event string holds one letter per callback: R and W for a block read or written, P for a
    // pump, O and C for a member opened and closed, % for a progress report.
    for (size_t i = 0; i < e.size(); ++i) {
        if (e[i] == 'R' || e[i] == 'W') {
            ASSERT_TRUE(i + 1 < e.size() && e[i + 1] == 'P') << "no pump after block " << i << ": " << e;
        }
        if (e[i] == 'C') {
            // substr stops at the end of the string, so a C with too little behind it compares
            // unequal instead of reading past the end.
            ASSERT_EQ(e.substr(i, 3), "C%P") << "no report and pump after member: " << e;
        }
    }
    // While a member is expanded, every block read is followed by a report
    // before the next one.
    bool inMember = false;
    bool readSinceReport = false;
    for (char c : e) {
        // Opening a member clears the flag and closing it ends the watch, so the reads of headers
        // and directory outside a member need no report.
        if (c == 'O') inMember = true, readSinceReport = false;
        if (c == 'C') inMember = false;
        if (c == '%') readSinceReport = false;
        if (c == 'R' && inMember) {
            EXPECT_FALSE(readSinceReport) << "two blocks without a report: " << e;
            readSinceReport = true;
        }
    }
    for (size_t i = 0; i < x.progress.size(); ++i) {
        // -1 is a legal report: it is what arrives when the archive has no compressed bytes to
        // take a percentage of.
        EXPECT_GE(x.progress[i], -1);
        EXPECT_LE(x.progress[i], 100);
        if (i > 0) {
            EXPECT_GE(x.progress[i], x.progress[i - 1]) << "progress went back";
        }
    }
}

// Tests run the extraction through here rather than by Run itself, so the order of callbacks is
// checked on failing archives too. The result is handed back unchanged.
int32_t Extract(MemoryExtraction& x) {
    const int32_t result = x.Run();
    ExpectOrderlyRun(x);
    return result;
}

TEST(ZipReader, ExpandsOneMemberExactlyStoredOrDeflated) {
    struct Case {
        uint16_t method;
        size_t size;
    };
    // Method 0 is stored and 8 is deflated. An empty stored member is left out because its one
    // report is -1, which would fail the check for a final 100; EmptyMembers covers it.
    const Case cases[] = {{8, 300000}, {0, 10000}, {8, 1}, {0, 1}, {8, 4096}, {0, 4096}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", " << c.size << " bytes");
        const std::string data = MixedData(c.size, static_cast<uint32_t>(c.size));
        MemoryExtraction x;
        x.archive = OneMember("Setup.exe", data, c.method);
        EXPECT_EQ(Extract(x), 1);
        ASSERT_EQ(x.opened, std::vector<std::string>{"Setup.exe"});
        EXPECT_EQ(x.files["Setup.exe"], data);
        // This has to be an ASSERT, since back() on an empty vector is undefined.
        ASSERT_FALSE(x.progress.empty());
        EXPECT_EQ(x.progress.back(), 100);
        ASSERT_EQ(x.closed.size(), 1u);
        EXPECT_EQ(x.closed[0].DosDate, kTestDosDate);
        EXPECT_EQ(x.closed[0].DosTime, kTestDosTime);
        EXPECT_EQ(x.closed[0].Attributes, 0x20);
    }
}

TEST(ZipReader, LargeMemberReportsAtLeastEveryBlock) {
    const std::string data = MixedData(1 << 20);
    MemoryExtraction x;
    Layout layout;
    x.archive = OneMember("big.bin", data, 8, &layout);
    EXPECT_EQ(Extract(x), 1);
    EXPECT_EQ(x.files["big.bin"], data);
    // With one member, its compressed data runs from the start of its data to the first central
    // header, so the difference is the compressed size. The division below rounds down and asks
    // for no report on a partial last block.
    const size_t compressed = layout.central[0] - layout.data[0];
    EXPECT_GE(x.progress.size(), compressed / kZipBlockSize);
    EXPECT_EQ(x.progress.back(), 100);
}

TEST(ZipReader, TwoMembersAreBothWrittenAndShareTheProgress) {
    Member a;
    a.name = "a.dll";
    a.data = MixedData(50000, 7);
    Member b;
    b.name = "b.txt";
    b.data = std::string(30000, 'x');
    b.method = 0;
    MemoryExtraction x;
    Layout layout;
    x.archive = BuildZip({a, b}, &layout);
    EXPECT_EQ(Extract(x), 2);
    EXPECT_EQ(x.files["a.dll"], a.data);
    EXPECT_EQ(x.files["b.txt"], b.data);
    // The report after the first member covers exactly its compressed bytes.
    const uint64_t compA = layout.local[1] - layout.data[0];
    // The second member is stored, so its compressed size is its data size. The first one's is the
    // distance from its data to the next local header.
    const uint64_t compB = b.data.size();
    const size_t firstClose = x.events.find('C');
    // Each % event matches one entry in progress, so the number of them before the first C is the
    // index of the report that follows it. In "O R P % C % P" one comes before, which picks
    // progress[1].
    const int32_t afterFirst = x.progress[std::count(x.events.begin(), x.events.begin() + firstClose, '%')];
    // The percentage is rounded down over the compressed bytes of all members: 1000 of 31000 would
    // give 3.
    EXPECT_EQ(afterFirst, static_cast<int32_t>(compA * 100 / (compA + compB)));
    EXPECT_EQ(x.progress.back(), 100);
}

TEST(ZipReader, EmptyDirectoryYieldsZeroAndWritesNothing) {
    MemoryExtraction x;
    x.archive = BuildZip({});
    // Zero is a success here, the count of members, and not a status. With no member there is no
    // report either, not even -1.
    EXPECT_EQ(Extract(x), 0);
    EXPECT_TRUE(x.opened.empty());
    EXPECT_TRUE(x.progress.empty());
}

TEST(ZipReader, EmptyMembers) {
    struct Case {
        const char* what;
        uint16_t method;
        bool zeroCompressedSize;  // deflated with no data at all
        // With no compressed bytes there is just the report after the close, and it is -1. An
        // empty deflate stream still has bytes to read, so one report follows its block and
        // another the close, both 100.
        std::vector<int32_t> progress;
    };
    const Case cases[] = {
        {"stored", 0, false, {-1}},
        {"deflated, no data", 8, true, {-1}},
        {"deflated, empty stream", 8, false, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        MemoryExtraction x;
        x.archive = OneMember("leeg.txt", "", c.method, &layout);
        // Only the central size is changed. The stream's bytes stay in the archive between the
        // local header and the directory, and that gap must be accepted.
        if (c.zeroCompressedSize) Set32(x.archive, layout.central[0] + kCenCompSize, 0);
        EXPECT_EQ(Extract(x), 1);
        EXPECT_EQ(x.opened.size(), 1u);
        EXPECT_EQ(x.files["leeg.txt"], "");
        EXPECT_EQ(x.progress, c.progress);
    }
}

TEST(ZipReader, LocalHeaderMayDisagreeWithTheCentralOne) {
    const std::string data = MixedData(20000);
    Layout layout;
    MemoryExtraction x;
    x.archive = OneMember("setup.exe", data, 8, &layout);
    const size_t l = layout.local[0];
    // The test means something only while the two headers really differ, so the flags the builder
    // wrote are checked before more fields are bent.
    ASSERT_EQ(x.archive[l + kLocFlags], 2);  // flags 2 here, 0 in the central header
    ASSERT_EQ(x.archive[layout.central[0] + kCenFlags], 0);
    Set16(x.archive, l + kLocFlags, 2 | 8);  // even a data descriptor flag
    // The local header now claims stored data although the stream is deflated; a reader that
    // believed it would write out the raw stream.
    Set16(x.archive, l + kLocMethod, 0);
    Set16(x.archive, l + kLocTime, 0xFFFF);
    Set32(x.archive, l + kLocCrc, 0x12345678);
    Set32(x.archive, l + kLocCompSize, 0);
    // In a central header this value is refused as ZIP64, but in the local one it must have no
    // effect. The local name and extra lengths are left intact, because the data is located by
    // them.
    Set32(x.archive, l + kLocSize, 0xFFFFFFFF);
    EXPECT_EQ(Extract(x), 1);
    EXPECT_EQ(x.files["setup.exe"], data);
}

TEST(ZipReader, LocalNameAndExtraLengthsLocateTheData) {
    Member m;
    m.name = "setup.exe";
    m.data = MixedData(9000);
    // The two extra fields differ in length on purpose. Using the central 12 in place of the local
    // 300 would start reading 288 bytes too early.
    m.localExtra = std::string(300, '\0');
    m.centralExtra = std::string(12, '\0');
    m.centralComment = "commentaar";
    MemoryExtraction x;
    x.archive = BuildZip({m}, nullptr, "archive comment");
    EXPECT_EQ(Extract(x), 1);
    EXPECT_EQ(x.files["setup.exe"], m.data);
}

TEST(ZipReader, FindsTheEndRecordBehindComments) {
    const std::string data = "inhoud";
    // A signature inside the comment whose comment length cannot fit is
    // passed over; comments longer than a block are searched across blocks.
    std::string fake = SignatureBytes(kZipEndRecordSig) + std::string(16, '\0') + "\xff\xff";
    // The fake record is a full 22 bytes that claims a comment of 65535 with only 100 bytes behind
    // it. The last comment is the longest that a 16-bit length can record, putting the real end
    // record 65557 bytes from the end of the archive.
    const std::string comments[] = {"kort", std::string(5000, 'c'), fake + std::string(100, 'z'),
                                    std::string(65535, 'm')};
    for (const std::string& comment : comments) {
        SCOPED_TRACE(comment.size());
        Member m;
        m.name = "a.txt";
        m.data = data;
        MemoryExtraction x;
        x.archive = BuildZip({m}, nullptr, comment);
        EXPECT_EQ(Extract(x), 1);
        EXPECT_EQ(x.files["a.txt"], data);
    }
}

// A one-member archive bent by a test case; the layout is the unbent one's.
struct Bent {
    const char* what;
    // Changes the archive in place, by patching fields or by cutting it short. The offsets it is
    // given describe the archive as it was built.
    std::function<void(Bytes&, const Layout&)> bend;
    int32_t status;
};

// The content and name are fixed, so a test that needs the layout as well can call OneMember with
// the same arguments and get matching offsets.
Bytes BendOneMember(const Bent& c, uint16_t method = 8) {
    Layout layout;
    Bytes archive = OneMember("setup.exe", MixedData(10000), method, &layout);
    c.bend(archive, layout);
    return archive;
}

TEST(ZipReader, RefusesMalformedArchivesBeforeWritingAnything) {
    // Each case bends as little as it can, so that one check is responsible for the status. The
    // cut to 21 bytes, for instance, leaves one byte less than the smallest end record, and an
    // extra length of 0x8000 is more than the whole member takes up.
    const Bent cases[] = {
        {"encrypted", [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenFlags, 1); }, kZipEncrypted},
        {"strong encryption", [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenFlags, 0x41); }, kZipEncrypted},
        {"method 12", [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenMethod, 12); }, kZipBadMethod},
        {"method 99", [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenMethod, 99); }, kZipBadMethod},
        {"no local header signature", [](Bytes& b, const Layout& l) { b[l.local[0]] = 'X'; }, kZipBadLocalHeader},
        {"local header inside the directory",
         [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenLocal, static_cast<uint32_t>(l.directory)); },
         kZipBadLocalHeader},
        {"local extra pushes the data into the directory",
         [](Bytes& b, const Layout& l) { Set16(b, l.local[0] + kLocExtraLen, 0x8000); }, kZipBadLocalHeader},
        {"compressed size runs into the directory",
         [](Bytes& b, const Layout& l) {
             // One byte more than the room between the data and the directory: without the + 1 the
             // size would still fit.
             Set32(b, l.central[0] + kCenCompSize, static_cast<uint32_t>(l.directory - l.data[0] + 1));
         },
         kZipBadLocalHeader},
        {"compressed size beyond the archive",
         [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenCompSize, 0x7FFFFFFF); }, kZipBadDirectory},
        {"no end record", [](Bytes& b, const Layout& l) { b[l.end] = 'X'; }, kZipNoEndRecord},
        {"truncated below an end record", [](Bytes& b, const Layout&) { b.resize(21); }, kZipNoEndRecord},
        {"empty file", [](Bytes& b, const Layout&) { b.clear(); }, kZipNoEndRecord},
        {"cut short", [](Bytes& b, const Layout& l) { b.resize(l.end + 10); }, kZipNoEndRecord},
        {"directory offset off by one",
         [](Bytes& b, const Layout& l) { Set32(b, l.end + kEndDirOffset, static_cast<uint32_t>(l.directory + 1)); },
         kZipBadDirectory},
        {"directory size too small",
         [](Bytes& b, const Layout& l) {
             // The size shrinks by one while the offset grows by one, so together they still reach
             // the end record. What remains wrong is that the directory now starts one byte inside
             // its first header.
             Set32(b, l.end + kEndDirSize, static_cast<uint32_t>(l.end - l.directory - 1));
             Set32(b, l.end + kEndDirOffset, static_cast<uint32_t>(l.directory + 1));
         },
         kZipBadDirectory},
        {"one entry too many",
         [](Bytes& b, const Layout& l) { Set16(b, l.end + kEndEntries, 2); Set16(b, l.end + kEndEntriesDisk, 2); },
         kZipBadDirectory},
        {"no entries recorded",
         [](Bytes& b, const Layout& l) { Set16(b, l.end + kEndEntries, 0); Set16(b, l.end + kEndEntriesDisk, 0); },
         kZipBadDirectory},
        {"no central header signature", [](Bytes& b, const Layout& l) { b[l.central[0]] = 'X'; }, kZipBadDirectory},
        {"central name runs past the directory",
         [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenNameLen, 100); }, kZipBadDirectory},
        {"ZIP64 entry count", [](Bytes& b, const Layout& l) { Set16(b, l.end + kEndEntries, 0xFFFF); Set16(b, l.end + kEndEntriesDisk, 0xFFFF); }, kZipUnsupported},
        {"ZIP64 directory offset", [](Bytes& b, const Layout& l) { Set32(b, l.end + kEndDirOffset, 0xFFFFFFFF); }, kZipUnsupported},
        {"ZIP64 member size", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenSize, 0xFFFFFFFF); }, kZipUnsupported},
        {"ZIP64 member offset", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenLocal, 0xFFFFFFFF); }, kZipUnsupported},
        {"split: end record on disk 1", [](Bytes& b, const Layout& l) { Set16(b, l.end + kEndDisk, 1); }, kZipUnsupported},
        {"split: directory on disk 1", [](Bytes& b, const Layout& l) { Set16(b, l.end + kEndDirDisk, 1); }, kZipUnsupported},
        {"split: entries on other disks", [](Bytes& b, const Layout& l) { Set16(b, l.end + kEndEntriesDisk, 0); }, kZipUnsupported},
        {"split: member starts on disk 1", [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenDisk, 1); }, kZipUnsupported},
    };
    for (const Bent& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryExtraction x;
        x.archive = BendOneMember(c);
        // The status alone is not enough: the checks below make sure that the refusal came before
        // the member was opened, so that no empty or partial file is left by it.
        EXPECT_EQ(Extract(x), c.status);
        EXPECT_TRUE(x.opened.empty()) << "a member was created";
        EXPECT_EQ(x.writes, 0);
    }
}

// The walk makes every check the expansion makes before it writes, and
// records the same fault; the expansion's fault record points at the field.
TEST(ZipReader, WalkAndFaultRecordAgreeWithTheExpansion) {
    struct Case {
        Bent bent;
        // The index counts from zero in directory order; -1 stands for a fault of the archive as a
        // whole, such as one in the end record.
        int32_t member;                                    // expected fault's member index
        std::function<size_t(const Layout&)> offset;      // expected fault's offset
    };
    const Case cases[] = {
        {{"method 12", [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenMethod, 12); }, kZipBadMethod},
         0, [](const Layout& l) { return l.central[0] + kCenMethod; }},
        {{"encrypted", [](Bytes& b, const Layout& l) { Set16(b, l.central[0] + kCenFlags, 1); }, kZipEncrypted},
         0, [](const Layout& l) { return l.central[0] + kCenFlags; }},
        {{"no local header", [](Bytes& b, const Layout& l) { b[l.local[0]] = 'X'; }, kZipBadLocalHeader},
         0, [](const Layout& l) { return l.local[0]; }},
        {{"no central header", [](Bytes& b, const Layout& l) { b[l.central[0]] = 'X'; }, kZipBadDirectory},
         0, [](const Layout& l) { return l.central[0]; }},
        {{"unsafe name", [](Bytes& b, const Layout& l) { b[l.central[0] + kCenName] = '/'; }, kZipUnsafeName},
         0, [](const Layout& l) { return l.central[0] + kCenName; }},
        {{"ZIP64 directory offset", [](Bytes& b, const Layout& l) { Set32(b, l.end + kEndDirOffset, 0xFFFFFFFF); }, kZipUnsupported},
         -1, [](const Layout& l) { return l.end; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bent.what);
        Layout layout;
        // Built only for its layout, with the same arguments as BendOneMember. The bends in this
        // table overwrite fields in place and move nothing, so these offsets hold for the bent
        // archive too.
        OneMember("setup.exe", MixedData(10000), 8, &layout);
        MemoryExtraction x;
        x.archive = BendOneMember(c.bent);
        EXPECT_EQ(Extract(x), c.bent.status);
        EXPECT_EQ(x.fault.Status, c.bent.status);
        EXPECT_EQ(x.fault.Member, c.member);
        EXPECT_EQ(x.fault.Offset, c.offset(layout));

        // A second object, so that the fault compared below was recorded by the walk and is not
        // left over from the extraction.
        MemoryExtraction w;
        w.archive = x.archive;
        EXPECT_EQ(w.Walk(), c.bent.status);
        EXPECT_EQ(w.fault.Status, c.bent.status);
        EXPECT_EQ(w.fault.Member, c.member);
        EXPECT_EQ(w.fault.Offset, c.offset(layout));
        EXPECT_TRUE(w.walked.empty());
    }

    // Faults of the data itself show only when it is expanded: the walk
    // passes, the expansion names the member and the field or block.
    const Bent crc = {"CRC-32", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenCrc, Get32(b, l.central[0] + kCenCrc) ^ 1); }, kZipCrcMismatch};
    Layout layout;
    MemoryExtraction x;
    x.archive = BendOneMember(crc);
    // The archive was bent inside BendOneMember, which keeps its layout to itself, so the same
    // member is built again to learn where the CRC field lies.
    OneMember("setup.exe", MixedData(10000), 8, &layout);
    EXPECT_EQ(Extract(x), kZipCrcMismatch);
    EXPECT_EQ(x.fault.Member, 0);
    EXPECT_EQ(x.fault.Offset, layout.central[0] + kCenCrc);
    MemoryExtraction w;
    w.archive = x.archive;
    // The walk returns its count of members like an extraction does. It cannot notice the wrong
    // CRC-32, because that takes the expanded data.
    EXPECT_EQ(w.Walk(), 1);
    // -2 is the value of a fault record that nothing has written to, distinct from the -1 of a
    // fault without a member.
    EXPECT_EQ(w.fault.Member, -2) << "recorded on success";
}

// The walk lists the members with where their data begins, reads none of
// it, and opens, writes and reports nothing.
TEST(ZipReader, WalkListsMembersWithoutTheirData) {
    Member a;
    a.name = "a.dll";
    a.data = MixedData(20000);
    Member b;
    b.name = "b.txt";
    b.data = "tweede";
    b.method = 0;
    // These 7 bytes are in the local header only, so the data offset checked below comes out right
    // only if the walk reads the local lengths too.
    b.localExtra = std::string(7, 'x');
    Layout l;
    MemoryExtraction x;
    x.archive = BuildZip({a, b}, &l);
    EXPECT_EQ(x.Walk(), 2);
    EXPECT_EQ(x.walked, (std::vector<std::string>{"a.dll", "b.txt"}));
    EXPECT_EQ(x.walkedData, (std::vector<uint64_t>{l.data[0], l.data[1]}));
    EXPECT_TRUE(x.opened.empty());
    EXPECT_EQ(x.writes, 0);
    EXPECT_TRUE(x.progress.empty());
    // The end record's search block, the headers and the names: less than
    // the first member's data alone.
    EXPECT_LT(x.bytesRead, l.data[1] - l.data[0]) << "the walk read member data";
    EXPECT_EQ(x.fault.Member, -2);
}

TEST(ZipReader, RefusesStoredMemberWhoseSizesDiffer) {
    const Bent c = {"sizes differ",
                    [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenSize, 9999); }, kZipBadData};
    MemoryExtraction x;
    // Stored data is copied as it is, so its two sizes must be equal, and 10000 against 9999 is
    // refused before the member is opened. For a deflated member a wrong size shows only during
    // expansion.
    x.archive = BendOneMember(c, 0);
    EXPECT_EQ(Extract(x), kZipBadData);
    EXPECT_TRUE(x.opened.empty());
}

TEST(ZipReader, ZIP64LocatorInFrontOfTheEndRecordIsRefused) {
    Member m;
    m.name = "setup.exe";
    m.data = "data";
    // The central header's comment ends where a locator would stand.
    m.centralComment = SignatureBytes(kZip64LocatorSig) + std::string(16, '\0');
    MemoryExtraction x;
    x.archive = BuildZip({m});
    EXPECT_EQ(Extract(x), kZipUnsupported);
    EXPECT_TRUE(x.opened.empty());
}

TEST(ZipReader, DirectoryLargerThanTheDataIsRefused) {
    // Two members that each claim the other's data as well: together more
    // than lies in front of the directory.
    Member a;
    a.name = "a.bin";
    a.data = std::string(1000, 'a');
    a.method = 0;
    Member b = a;
    b.name = "b.bin";
    Layout l;
    MemoryExtraction x;
    x.archive = BuildZip({a, b}, &l);
    // The span covers the first member's data, the second local header and the second member's
    // data. Without extra fields that is 1000 + 35 + 1000 = 2035 bytes.
    const uint32_t both = static_cast<uint32_t>(l.directory - l.data[0]);
    for (size_t i = 0; i < 2; ++i) {
        Set32(x.archive, l.central[i] + kCenCompSize, both);
        Set32(x.archive, l.central[i] + kCenSize, both);
        // Both entries use the first local header, from which the claimed size ends exactly at the
        // directory. Each entry passes the bounds check by itself; it is their sum, twice the
        // span, that is too large.
        Set32(x.archive, l.central[i] + kCenLocal, static_cast<uint32_t>(l.local[0]));
    }
    EXPECT_EQ(Extract(x), kZipBadDirectory);
    EXPECT_TRUE(x.opened.empty());
}

TEST(ZipReader, MemberNames) {
    struct Case {
        // A std::string and not a char pointer, so that the name with a NUL inside keeps its full
        // 8 bytes.
        std::string name;
        bool plain;
    };
    // Device names are refused in any case, with an extension, and with a space before it, but
    // only as the whole base name: "console.log" and "com10" pass. The bytes B9, B2 and B3 are
    // superscript digits and count as port numbers, while B4 does not.
    const Case cases[] = {
        {"setup.exe", true},
        {"SETUP.EXE", true},
        {"lees mij.txt", true},
        {"..verborgen", true},
        {"caf\xe9.txt", true},
        {"console.log", true},
        {"com10", true},
        {"nulbestand.txt", true},
        {std::string(kZipMaxNameLength, 'n'), true},
        {"", false},
        {"..", false},
        {"../evil.txt", false},
        {"..\\evil.txt", false},
        {"dir/file.txt", false},
        {"dir\\file.txt", false},
        {"map/", false},
        {"/abs.txt", false},
        {"\\abs.txt", false},
        {"C:evil.txt", false},
        {"C:\\evil.txt", false},
        {"file.txt:stream", false},
        {"bad\x01name", false},
        {"tab\tname", false},
        {"del\x7fname", false},
        {std::string("nul\0byte", 8), false},
        {"CON", false},
        {"nul", false},
        {"Aux.txt", false},
        {"prn .log", false},
        {"com1", false},
        {"LPT9.txt", false},
        {"conout$", false},
        {"com0", false},
        {"LPT0.txt", false},
        {"COM\xB9", false},
        {"lpt\xB2.log", false},
        {"com\xB3", false},
        {"com\xB4", true},
        {std::string(kZipMaxNameLength + 1, 'n'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlainMemberName(c.name.data(), c.name.size()), c.plain) << c.name;
        // A name longer than 65535 bytes does not fit the 16-bit length field of an archive, and
        // the empty name is tested by the direct call alone.
        if (c.name.empty() || c.name.size() > 0xFFFF) continue;
        // Through an archive whose first member is harmless: nothing at all
        // is written when any name is refused.
        Member first;
        first.name = "eerst.txt";
        first.data = "eerst";
        Member second;
        second.name = c.name;
        second.data = "tweede";
        MemoryExtraction x;
        x.archive = BuildZip({first, second});
        // The bad name stands second, so an empty opened list proves that the names of the whole
        // directory are checked before the first member is created.
        const int32_t result = Extract(x);
        if (c.plain) {
            EXPECT_EQ(result, 2) << c.name;
        } else {
            EXPECT_EQ(result, kZipUnsafeName) << c.name;
            EXPECT_TRUE(x.opened.empty()) << c.name;
        }
    }
}

TEST(ZipReader, DataFailuresCloseTheMemberAndWriteNoMoreThanRecorded) {
    const std::string data = MixedData(30000);
    // The recorded sizes lie around the true 30000: one below, far below and one above. In the
    // corrupt stream the first byte, 0xFF, selects deflate's reserved block type, so decoding
    // fails at the very start.
    const Bent cases[] = {
        {"CRC-32 differs", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenCrc, Get32(b, l.central[0] + kCenCrc) ^ 1); }, kZipCrcMismatch},
        {"stream longer than recorded", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenSize, 29999); }, kZipBadData},
        {"stream much longer than recorded", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenSize, 5000); }, kZipBadData},
        {"stream shorter than recorded", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenSize, 30001); }, kZipBadData},
        {"data cut short", [](Bytes& b, const Layout& l) { Set32(b, l.central[0] + kCenCompSize, Get32(b, l.central[0] + kCenCompSize) / 2); }, kZipBadData},
        {"corrupt stream", [](Bytes& b, const Layout& l) { std::fill(b.begin() + l.data[0], b.begin() + l.data[0] + 8, 0xFF); }, kZipBadData},
    };
    for (const Bent& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        MemoryExtraction x;
        x.archive = OneMember("setup.exe", data, 8, &layout);
        c.bend(x.archive, layout);
        EXPECT_EQ(Extract(x), c.status);
        // A member that fails halfway must still be closed, and exactly once.
        ASSERT_EQ(x.closed.size(), 1u);
        const std::string& written = x.files["setup.exe"];
        // The recorded size is a hard limit on output: with 5000 recorded, no more than 5000 of
        // the 30000 bytes may reach the file.
        EXPECT_LE(written.size(), x.closed[0].UncompressedSize);
        // Whatever was written before the failure must be a correct beginning of the data. If
        // nothing was written, both sides are empty.
        EXPECT_EQ(written, data.substr(0, written.size()));
        // The checksum can be judged only after the last byte, so by then all the data has been
        // written.
        if (c.status == kZipCrcMismatch) {
            EXPECT_EQ(written, data) << "the member stays complete";
        }
    }
}

TEST(ZipReader, CallbackFailures) {
    struct Case {
        const char* what;
        std::function<void(MemoryExtraction&)> inject;
        int32_t status;
        // A failed open does not count as opened, so that case expects 0. The write and close
        // failures come after a successful open and expect 1.
        size_t opened;
    };
    const Case cases[] = {
        {"read", [](MemoryExtraction& x) { x.failRead = true; }, kZipReadFailed, 0},
        {"open", [](MemoryExtraction& x) { x.failOpen = true; }, kZipCreateFailed, 0},
        {"first write", [](MemoryExtraction& x) { x.failWriteAt = 0; }, kZipWriteFailed, 1},
        {"later write", [](MemoryExtraction& x) { x.failWriteAt = 3; }, kZipWriteFailed, 1},
        {"close", [](MemoryExtraction& x) { x.failClose = true; }, kZipWriteFailed, 1},
    };
    for (uint16_t method : {0, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", method " << method);
            MemoryExtraction x;
            // The member must be large enough to reach the later write in the table with either
            // method; with a tiny one that failure would not occur.
            x.archive = OneMember("setup.exe", MixedData(30000), method);
            c.inject(x);
            EXPECT_EQ(Extract(x), c.status);
            EXPECT_EQ(x.opened.size(), c.opened);
            // The failure hits the first read, while the end record is being sought, so no member
            // has begun and nothing can be reported.
            if (c.status == kZipReadFailed) {
                EXPECT_TRUE(x.progress.empty());
            }
        }
    }
}

TEST(ZipReader, FailingMemberEndsTheExtraction) {
    Member a;
    a.name = "a.txt";
    a.data = "eerste";
    Member b;
    b.name = "b.txt";
    b.data = "tweede";
    Member c = a;
    c.name = "c.txt";
    Layout l;
    MemoryExtraction x;
    x.archive = BuildZip({a, b, c}, &l);
    // Unlike a bad name, a bad method in a later member is found only when its turn comes. The
    // first member has been written by then, and the third, which is valid, must not be opened.
    Set16(x.archive, l.central[1] + kCenMethod, 12);
    EXPECT_EQ(Extract(x), kZipBadMethod);
    EXPECT_EQ(x.opened, std::vector<std::string>{"a.txt"});
}

// Archives written by other programs (see tests/fixtures/zip/README.md).
TEST(ZipReader, PeerWrittenArchives) {
    for (const PeerArchive& peer : PeerArchives()) {
        SCOPED_TRACE(peer.archive);
        MemoryExtraction x;
        x.archive = ReadBytes(PeerArchivePath(peer));
        // An empty archive would otherwise show up below as a missing end record, hiding that the
        // fixture itself was not read.
        ASSERT_FALSE(x.archive.empty());
        EXPECT_EQ(Extract(x), 1);
        ASSERT_EQ(x.opened, std::vector<std::string>{peer.member});
        EXPECT_EQ(x.files[peer.member], PeerMemberContent(peer));
        EXPECT_EQ(x.progress.back(), 100);
    }
}

// The malformed archives of another project's regression data: each gets a
// result, and whatever is written is a plain name holding what it should.
// A few results are pinned: the kinds refused, and local headers that
// disagree with the central ones being accepted.
struct Pinned {
    const char* archive;
    // Either the number of members written or the status of the refusal, as Extract returns it.
    int32_t result;
};
const Pinned kPinned[] = {
    {"testfile.zip", 1},
    {"teststored.zip", 1},
    {"testdeflated.zip", 1},
    {"testempty.zip", 0},
    {"incons-local-crc.zip", 1},
    {"incons-local-compression-method.zip", 1},
    {"incons-local-compsize-larger.zip", 1},
    {"incons-central-crc.zip", kZipCrcMismatch},
    {"encrypt.zip", kZipEncrypted},
    {"encrypt-aes128.zip", kZipEncrypted},
    {"testbzip2.zip", kZipBadMethod},
    {"testfile-lzma.zip", kZipBadMethod},
    {"zip64.zip", kZipUnsupported},
    {"multidisk.zip", kZipUnsupported},
    {"incons-filename-nul-byte.zip", kZipUnsafeName},
    {"bogus.zip", kZipNoEndRecord},
};

TEST(ZipReader, MalformedCorpusGetsAResultForEach) {
    const std::string dir = SFX_SOURCE_DIR "/../shared/zip-corpus/libzip/";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) GTEST_SKIP() << "no corpus at " << dir;
    std::vector<std::string> names;
    while (dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        // The length test keeps size() - 4 from wrapping below zero and leaves out a file named
        // just ".zip".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) names.push_back(name);
    }
    closedir(d);
    // readdir gives no fixed order; sorting makes runs and their failure output comparable.
    std::sort(names.begin(), names.end());
    // Without a lower limit, an empty or half-copied corpus would pass with little or nothing
    // tested.
    EXPECT_GT(names.size(), 100u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        MemoryExtraction x;
        x.archive = ReadBytes(dir + name);
        const int32_t result = Extract(x);
        for (const std::string& member : x.opened) {
            EXPECT_TRUE(IsPlainMemberName(member.data(), member.size())) << member;
        }
        // closed and closedData run in parallel, one entry per closed member. Looking the data up
        // by name in files could not tell two members of the same name apart.
        for (size_t i = 0; i < x.closed.size(); ++i) {
            EXPECT_LE(x.closedData[i].size(), x.closed[i].UncompressedSize);
        }
        // The count and the checksums are compared only on success: after a failure the last
        // member may be incomplete or have the wrong CRC-32, and the size limit above is what
        // still holds.
        if (result >= 0) {
            EXPECT_EQ(x.opened.size(), static_cast<size_t>(result));
            for (size_t i = 0; i < x.closed.size(); ++i) {
                EXPECT_EQ(Crc32Of(x.closedData[i]), x.closed[i].Crc32);
            }
        }
        // An archive without a pin has passed once the general checks above hold; a pin adds the
        // exact result for that name.
        for (const Pinned& p : kPinned) {
            if (name == p.archive) {
                EXPECT_EQ(result, p.result);
            }
        }
    }
}

}  // namespace
}  // namespace sfx::test
