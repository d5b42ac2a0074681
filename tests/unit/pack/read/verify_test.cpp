/*
 * Builds complete installers in memory, damages or varies one thing in them, and checks what
 * VerifyInstaller reports. Settings and Records describe one sound installer of two records, and
 * most tests start from it: they patch bytes of the built file, or replace a record's name or
 * archive before building. The fixture writes the bytes to a scratch file and returns the report,
 * whose fault text must name the record or field concerned. The last test runs ListInstaller on
 * such a file and reads the listing back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/le32.h"
#include "format/payload_record.h"
#include "pack/read/listing.h"
#include "pack/read/verify.h"
#include "pack/write/zip_writer.h"
#include "support/test_support.h"
#include "zip/zip_format.h"

namespace sfx::pack {
namespace {

using test::BuildInstaller;
using test::BuiltInstaller;
using test::MakeMemberArchive;
using test::MakeConfigBlock;
using test::MakeRecord;
using test::RecordSpec;
using test::WriteConfigBlock;
using test::ScratchDir;
using test::WriteBytes;

using test::LocateRecord;
using test::RecordLocation;

// These helpers patch the file's bytes in place, low byte first, without checking the range: the
// whole value must lie inside bytes.
void Put32(BuiltInstaller* b, size_t at, uint32_t v) { WriteLE32(b->bytes.data() + at, v); }
void Put16(BuiltInstaller* b, size_t at, uint16_t v) { WriteLE16(b->bytes.data() + at, v); }
uint32_t Get32(const BuiltInstaller& b, size_t at) { return ReadLE32u(b.bytes.data() + at); }

// Fits Records: setup.exe is one of its files and both names begin with APP\, so the unchanged
// pair verifies without a warning. Tests of warnings rely on that.
InstallerSettings Settings() {
    InstallerSettings s;
    s.setupCommand = "setup.exe";
    s.productTitle = "Demo";
    s.pathPrefix = "APP\\";
    return s;
}

// The order matters to the tests below. Record 1 is text and gets deflated, record 2 is random
// bytes and gets stored, so faults of deflate data are put into record 1 and the disagreement of
// stored sizes into record 2. Together they expand to 20000 + 10000 = 30000 bytes.
std::vector<RecordSpec> Records() {
    return {MakeRecord("APP\\BIN\\a.txt", test::TextContent(20000, 1)),
            MakeRecord("APP\\setup.exe", test::RandomContent(10000, 2))};
}

class VerifyTest : public ::testing::Test {
protected:
    // Overwrites the same scratch file on each call, so a test can verify several variants in
    // turn. The outcome is taken from the report alone.
    VerifyReport Verify(const BuiltInstaller& b) {
        const std::string path = tmp_ / "installer.exe";
        WriteBytes(path, b.bytes);
        VerifyReport report;
        VerifyInstaller(path, &report);
        return report;
    }
    ScratchDir tmp_;
};

TEST_F(VerifyTest, ASoundInstallerPassesAlsoWithBytesBehindIt) {
    BuiltInstaller b = BuildInstaller(Settings(), Records());
    VerifyReport report = Verify(b);
    EXPECT_TRUE(report.sound) << report.fault;
    EXPECT_EQ(report.records, 2);
    EXPECT_EQ(report.expandedBytes, 30000u);
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_EQ(report.payloadEnd, report.fileSize);
    // The block is left as it was, so its ExpectedFileSize is now 1000 less than the file's real
    // size. Bytes behind the payload are allowed; missing ones are not, as the truncated case
    // below shows.
    b.bytes.resize(b.bytes.size() + 1000, 0x5A);  // a signature, say
    report = Verify(b);
    EXPECT_TRUE(report.sound) << report.fault;
    EXPECT_EQ(report.fileSize - report.payloadEnd, 1000);
}

// Each fault of the block, the records and their archives is named, with the
// record and the field it lies in.
TEST_F(VerifyTest, NamesTheFirstFault) {
    // The block's fields are patched by their distance from blockOffset: BlockSize at 0,
    // FormatVersion at 4, PayloadOffset at 8, RecordCount at 12 and TotalChunks at 20. Counts are
    // read as signed, so 0xFFFFFFFF is reported as -1. A record's DataSize is the four bytes just
    // in front of its data. Flags, method, CRC-32 and sizes are changed in the central header
    // alone, while the local header keeps the right values, so these cases also show that the
    // verifier goes by the central directory.
    struct Case {
        const char* what;
        // Gets a freshly built installer. Record numbers passed to LocateRecord count from 1, as
        // in the fault texts. In the corrupt deflate case the byte 0xFF has its three lowest bits
        // set, which announce a last block of the reserved type 3, so expansion fails at once.
        std::function<void(BuiltInstaller*)> damage;
        const char* expected;
    } cases[] = {
        {"block size", [](BuiltInstaller* b) { Put32(b, b->blockOffset, 400); }, "BlockSize is 400"},
        {"unpacked stub", [](BuiltInstaller* b) { Put32(b, b->blockOffset, 0); }, "unpacked stub"},
        {"version", [](BuiltInstaller* b) { Put32(b, b->blockOffset + 4, 5); }, "FormatVersion is 5"},
        {"record count", [](BuiltInstaller* b) { Put32(b, b->blockOffset + 12, 0); }, "RecordCount is 0"},
        {"negative record count", [](BuiltInstaller* b) { Put32(b, b->blockOffset + 12, 0xFFFFFFFF); },
         "RecordCount is -1"},
        {"no chunks", [](BuiltInstaller* b) { Put32(b, b->blockOffset + 20, 0); }, "TotalChunks is 0"},
        {"wrong chunks",
         [](BuiltInstaller* b) { Put32(b, b->blockOffset + 20, Get32(*b, b->blockOffset + 20) + 1); },
         "the records take"},
        {"too many records", [](BuiltInstaller* b) { Put32(b, b->blockOffset + 12, 3); },
         "record 3 at offset"},
        {"truncated",
         [](BuiltInstaller* b) { b->bytes.pop_back(); }, "ExpectedFileSize"},
        {"cut inside the stub", [](BuiltInstaller* b) { b->bytes.resize(0x300); },
         "inside the stub's image"},
        {"not an executable", [](BuiltInstaller* b) { b->bytes[0] = 'Z'; }, "not an installer"},
        {"payload offset", [](BuiltInstaller* b) { Put32(b, b->blockOffset + 8, 0x7FFFFFF0); },
         "PayloadOffset"},
        {"name length 0", [](BuiltInstaller* b) { Put32(b, LocateRecord(*b, 1).head, 0); },
         "record 1 at offset"},
        {"name length 261", [](BuiltInstaller* b) { Put32(b, LocateRecord(*b, 2).head, 261); },
         "NameLength is 261"},
        {"data size 0",
         [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put32(b, l.data - 4, 0); },
         "DataSize is 0"},
        {"data size past the end",
         [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 2); Put32(b, l.data - 4, Get32(*b, l.data - 4) + 1); },
         "record 2 (APP\\setup.exe)"},
        {"two members", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put16(b, l.endRecord + kZipEndEntriesOnDiskOfs, 2); Put16(b, l.endRecord + kZipEndEntriesOfs, 2); },
         "central directory"},
        {"no member", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put16(b, l.endRecord + kZipEndEntriesOnDiskOfs, 0); Put16(b, l.endRecord + kZipEndEntriesOfs, 0); },
         "central directory"},
        {"no end record", [](BuiltInstaller* b) { Put32(b, LocateRecord(*b, 2).endRecord, 0x12345678); },
         "no end record"},
        {"directory offset", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put32(b, l.endRecord + kZipEndDirOfsOfs, Get32(*b, l.endRecord + kZipEndDirOfsOfs) - 1); },
         "does not end where"},
        {"encrypted", [](BuiltInstaller* b) { Put16(b, LocateRecord(*b, 1).central + kZipCenFlagsOfs, 1); }, "encrypted"},
        {"method 12", [](BuiltInstaller* b) { Put16(b, LocateRecord(*b, 1).central + kZipCenMethodOfs, 12); }, "compression method other than 0"},
        {"crc", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put32(b, l.central + kZipCenCrcOfs, Get32(*b, l.central + kZipCenCrcOfs) ^ 1); },
         "CRC-32"},
        {"size", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put32(b, l.central + kZipCenSizeOfs, Get32(*b, l.central + kZipCenSizeOfs) + 1); },
         "expands to more or fewer bytes"},
        {"grows past its size", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put32(b, l.central + kZipCenSizeOfs, Get32(*b, l.central + kZipCenSizeOfs) - 1); },
         "expands to more or fewer bytes"},
        {"corrupt deflate", [](BuiltInstaller* b) { b->bytes[LocateRecord(*b, 1).memberData] = 0xFF; },
         "data that is corrupt"},
        {"deflate cut short", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 1); Put32(b, l.central + kZipCenCompSizeOfs, Get32(*b, l.central + kZipCenCompSizeOfs) / 2); },
         "data that is corrupt"},
        {"stored sizes differ", [](BuiltInstaller* b) { RecordLocation l = LocateRecord(*b, 2); Put32(b, l.central + kZipCenCompSizeOfs, Get32(*b, l.central + kZipCenCompSizeOfs) - 1); },
         "two sizes must agree"},
        {"no local header", [](BuiltInstaller* b) { Put32(b, LocateRecord(*b, 2).local, 0); }, "no local header"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that damage does not add up and the first fault found is
        // the one just made.
        BuiltInstaller b = BuildInstaller(Settings(), Records());
        c.damage(&b);
        const VerifyReport report = Verify(b);
        EXPECT_FALSE(report.sound) << c.what;
        EXPECT_NE(report.fault.find(c.expected), std::string::npos) << c.what << ": " << report.fault;
    }
}

TEST_F(VerifyTest, RefusesNamesThatCouldLeaveTheFolderOrNameNoFile) {
    struct Case {
        // A std::string and not a pointer, because one name holds a zero byte. Its length of 11 is
        // given explicitly; taken as a C string it would end after APP\a.
        std::string name;
        const char* expected;
    } cases[] = {
        {"APP\\..\\evil.txt", "could leave"},
        {"APP\\sub\\..\\..\\evil.txt", "could leave"},
        {"APP\\C:evil.txt", "could leave"},
        {"APP\\\\evil.txt", "could leave"},
        {"APP\\/evil.txt", "could leave"},
        {"APP\\bad\x01name.txt", "could leave"},
        {"a.txt", "shorter than the path prefix"},
        {"AP\\a.txt", "shorter than the path prefix"},
        {"APP\\dir\\", "names no file"},
        {std::string("APP\\a\0b.txt", 11), "zero byte"},
    };
    for (const Case& c : cases) {
        std::vector<RecordSpec> records = Records();
        // The record is made under a harmless name and renamed afterwards. Its archive therefore
        // still holds the plain member ok.txt, and the name in the record is the one thing to
        // object to.
        records.push_back(MakeRecord("APP\\ok.txt", test::TextContent(10, 3)));
        records.back().name = c.name;
        const VerifyReport report = Verify(BuildInstaller(Settings(), records));
        EXPECT_FALSE(report.sound) << c.name;
        EXPECT_NE(report.fault.find("record 3"), std::string::npos) << report.fault;
        EXPECT_NE(report.fault.find(c.expected), std::string::npos) << c.name << ": " << report.fault;
    }
}

TEST_F(VerifyTest, RefusesMemberNamesThatAreNoPlainFileName) {
    // These are names inside the archive, not the record's own. One with a folder, a parent step
    // or a drive could lead elsewhere if the member were written under it.
    for (const char* member : {"sub\\a.txt", "sub/a.txt", "..", "C:a.txt", ""}) {
        std::vector<RecordSpec> records = Records();
        const std::vector<uint8_t> content = test::TextContent(100, 4);
        // The record keeps its name APP\BIN\a.txt, so the refusal can come from the member's name
        // alone.
        records[0].archive = MakeMemberArchive(member, content.data(), content.size(), 0x58B1, 0,
                                               ArchiveOptions());
        const VerifyReport report = Verify(BuildInstaller(Settings(), records));
        EXPECT_FALSE(report.sound) << member;
        EXPECT_NE(report.fault.find("not a plain file name"), std::string::npos) << report.fault;
    }
}

// Device names are refused by the one rule the installer's archive reader
// applies, digit 0 and the superscript digits included.
TEST_F(VerifyTest, RefusesMemberNamesThatAreDeviceNames) {
    // The list mixes upper and lower case and names with and without an extension, as nul.txt must
    // be refused like NUL. The bytes B9 and B3 are the superscript one and three in Windows-1252;
    // the rule looks at these bytes and not at their UTF-8 form.
    for (const char* member : {"CON", "nul.txt", "LPT1", "com0", "COM\xB9.log", "lpt\xB3"}) {
        std::vector<RecordSpec> records = Records();
        const std::vector<uint8_t> content = test::TextContent(100, 4);
        records[0].archive = MakeMemberArchive(member, content.data(), content.size(), 0x58B1, 0,
                                               ArchiveOptions());
        const VerifyReport report = Verify(BuildInstaller(Settings(), records));
        EXPECT_FALSE(report.sound) << member;
        EXPECT_NE(report.fault.find("record 1"), std::string::npos) << report.fault;
        EXPECT_NE(report.fault.find("not a plain file name"), std::string::npos) << report.fault;
    }
}

// An archive of two well-formed members: the stub takes exactly one.
TEST_F(VerifyTest, RefusesAnArchiveOfTwoMembers) {
    // Unlike the case above that raises the member counts and leaves one header in place, this
    // archive is consistent throughout, so the refusal must come from the number of members
    // itself.
    std::vector<RecordSpec> records = Records();
    const std::vector<uint8_t> one = test::TextContent(100, 4);
    const std::vector<uint8_t> a = MakeMemberArchive("a.txt", one.data(), one.size(), 0x58B1, 0,
                                                     ArchiveOptions());
    // Both local parts first, then both central headers and a new end record.
    const size_t centralAt = ReadLE32u(a.data() + a.size() - kZipEndRecordSize + kZipEndDirOfsOfs);
    // What lies between the local part and the end record: one central header with its name.
    const size_t centralSize = a.size() - kZipEndRecordSize - centralAt;
    std::vector<uint8_t> two(a.begin(), a.begin() + centralAt);
    // The same local part once more. It starts at centralAt, the length of the first copy, and
    // that is the offset the second central header gets below.
    two.insert(two.end(), a.begin(), a.begin() + centralAt);
    std::vector<uint8_t> second(a.begin() + centralAt, a.begin() + centralAt + centralSize);
    // The name follows the fixed part of the header directly. Changing one letter keeps its
    // length, so no size field needs to change.
    second[kZipCentralHeaderSize] = 'b';  // b.txt
    WriteLE32(second.data() + kZipCenLocalHeaderOfs, static_cast<uint32_t>(centralAt));
    two.insert(two.end(), a.begin() + centralAt, a.begin() + centralAt + centralSize);
    two.insert(two.end(), second.begin(), second.end());
    std::vector<uint8_t> end(a.end() - kZipEndRecordSize, a.end());
    // Both counts, the directory's size and its offset must all describe the new layout. Left as
    // they were, they would make the verifier stop at a directory that does not fit, before it
    // came to count the members.
    WriteLE16(end.data() + kZipEndEntriesOnDiskOfs, 2);
    WriteLE16(end.data() + kZipEndEntriesOfs, 2);
    WriteLE32(end.data() + kZipEndDirSizeOfs, static_cast<uint32_t>(2 * centralSize));
    WriteLE32(end.data() + kZipEndDirOfsOfs, static_cast<uint32_t>(2 * centralAt));
    two.insert(two.end(), end.begin(), end.end());
    records[0].archive = two;
    const VerifyReport report = Verify(BuildInstaller(Settings(), records));
    EXPECT_FALSE(report.sound);
    EXPECT_NE(report.fault.find("holds 2 members"), std::string::npos) << report.fault;
}

TEST_F(VerifyTest, RefusesATextFieldWithoutTerminator) {
    BuiltInstaller b = BuildInstaller(Settings(), Records());
    ConfigBlock block;
    std::string error;
    // Made from the same settings, stub size and records as b, so that the block written back
    // differs in the title alone.
    ASSERT_TRUE(MakeConfigBlock(Settings(), test::MakeFakeStub().size(), Records(), &block, &error));
    // Fills the field to its last byte. Reading it as a C string would run on into whatever
    // follows it in the block.
    std::memset(block.ProductTitle, 'T', sizeof(block.ProductTitle));
    ASSERT_TRUE(WriteConfigBlock(&b.bytes, block, &error)) << error;
    const VerifyReport report = Verify(b);
    EXPECT_FALSE(report.sound);
    EXPECT_NE(report.fault.find("ProductTitle field holds no terminating zero"), std::string::npos)
        << report.fault;
}

TEST_F(VerifyTest, WarnsWhenTheMemberIsNamedOtherwiseOrTheSetupProgramIsMissing) {
    std::vector<RecordSpec> records = Records();
    const std::vector<uint8_t> content = test::TextContent(100, 4);
    // The content is in order and the name is a plain one, but the record says a.txt. That
    // difference is worth a warning and no more.
    records[0].archive = MakeMemberArchive("other.txt", content.data(), content.size(), 0x58B1, 0,
                                           ArchiveOptions());
    InstallerSettings settings = Settings();
    // No record has this path. The warning is expected to name the program; /q is an argument and
    // no part of the file's name.
    settings.setupCommand = "BIN\\install.exe /q";
    const VerifyReport report = Verify(BuildInstaller(settings, records));
    EXPECT_TRUE(report.sound) << report.fault;
    // Fatal on failure, because the next lines index the list. The warning about the record comes
    // before the one about the setup program.
    ASSERT_EQ(report.warnings.size(), 2u);
    EXPECT_NE(report.warnings[0].find("other.txt"), std::string::npos);
    EXPECT_NE(report.warnings[1].find("BIN\\install.exe"), std::string::npos);
}

TEST_F(VerifyTest, ListShowsTheSettingsAndOneLinePerRecord) {
    InstallerSettings settings = Settings();
    settings.password = "secret";
    const BuiltInstaller b = BuildInstaller(settings, Records());
    const std::string path = tmp_ / "installer.exe";
    WriteBytes(path, b.bytes);
    const std::string listing = tmp_ / "listing.txt";
    // Opened in binary mode, so that line ends stay a single \n on Windows too and the strings
    // below match.
    std::FILE* out = std::fopen(listing.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string fault;
    const bool ok = ListInstaller(path, out, &fault);
    // Closed before the result is checked: a failed assertion would leave the test with the file
    // open, and the listing must be flushed before it is read back.
    std::fclose(out);
    ASSERT_TRUE(ok) << fault;
    const std::vector<uint8_t> bytes = test::ReadBytes(listing);
    const std::string text(bytes.begin(), bytes.end());
    // The random content of setup.exe is listed as stored and the text of a.txt as deflated. The
    // password appears as set, without its value.
    for (const char* expected :
         {"setup command   setup.exe\n", "product title   Demo\n", "password        set\n",
          "path prefix     APP\\\n", "deflate  2024-05-17 13:45:30", "APP\\BIN\\a.txt\n",
          "store    2024-05-17 13:45:30", "APP\\setup.exe\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // Searches the whole listing, so the password must not turn up in any other line either.
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace sfx::pack
