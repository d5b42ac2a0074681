/*
 * Packs small folders into installers and checks the result by reading it back: record by record
 * with InstallerReader, as a whole with VerifyInstaller, and by extracting it and comparing the
 * files. A fixture writes a stub and a source folder into a scratch directory, and its Pack helper
 * hands both to PackDirectory, so a test varies only the options, the output path or the files.
 * Several tests walk the records from the block's payload offset, each record's end being the next
 * one's start. Refusals are checked by their error text and by what is left on disk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "format/payload_record.h"
#include "pack/read/extract.h"
#include "pack/read/installer_reader.h"
#include "pack/write/packer.h"
#include "pack/read/verify.h"
#include "support/test_support.h"
#include "unit/pack/identity_fixture.h"  // MakeAlignedStub: a fake stub that takes resources

namespace fs = std::filesystem;

namespace sfx::pack {
namespace {

using test::Exists;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;
using test::WriteText;

// The names directly in a folder (folders end in a separator): what a pack
// left beside its output, a temporary file included.
std::vector<std::string> TopLevel(const std::string& dir) {
    std::vector<std::string> top;
    for (const std::string& entry : test::ListTree(dir)) {
        // An entry counts as top level when it has no separator or when its first separator is its
        // last character: "src/" stays, "src/setup.exe" is dropped. Both kinds of slash are tried
        // because the separator depends on the platform.
        const size_t separator = entry.find_first_of("/\\");
        if (separator == std::string::npos || separator + 1 == entry.size()) top.push_back(entry);
    }
    return top;
}

// The five files mix random bytes that deflate cannot shrink, text that it can, nested folders and
// an empty file. The test that counts records and lists their names relies on exactly this set.
class PackDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        stub_ = tmp_ / "stub.exe";
        WriteBytes(stub_, test::MakeFakeStub());
        src_ = tmp_ / "src";
        WriteBytes(src_ + "/setup.exe", test::RandomContent(3000, 1));
        WriteBytes(src_ + "/readme.txt", test::TextContent(40000, 2));
        WriteBytes(src_ + "/bin/data.bin", test::RandomContent(70000, 3));
        WriteBytes(src_ + "/bin/deep/er/notes.txt", test::TextContent(9000, 4));
        WriteText(src_ + "/bin/empty", "");
    }

    bool Pack(const PackOptions& options, const std::string& out, std::string* error,
              PackSummary* summary = nullptr) {
        PackSummary local;
        return PackDirectory(stub_, src_, options, out, summary ? summary : &local, error);
    }

    ScratchDir tmp_;
    std::string stub_;
    std::string src_;
};

TEST_F(PackDirectoryTest, PacksAFolderThatVerifiesAndExtractsAsTheStubWould) {
    PackOptions options;
    options.settings.setupCommand = "setup.exe /q";
    options.settings.productTitle = "Demo";
    options.settings.password = "secret";
    // The prefix stands before each name in the records, yet extraction below puts the files
    // straight under x, so it must be taken off again there.
    options.settings.pathPrefix = "C:\\SRC\\";
    const std::string out = tmp_ / "setup.exe";
    std::string error;
    PackSummary summary;
    ASSERT_TRUE(Pack(options, out, &error, &summary)) << error;
    EXPECT_EQ(summary.files, 5u);
    EXPECT_TRUE(summary.warnings.empty());
    // The installer under its name, and no temporary file beside it.
    const std::string sep(1, fs::path::preferred_separator);
    EXPECT_EQ(TopLevel(tmp_.path()), (std::vector<std::string>{"setup.exe", "src" + sep, "stub.exe"}));

    // The block: the payload right behind the stub, the file's own length and
    // the true chunk count.
    InstallerReader reader;
    ASSERT_TRUE(reader.Open(out, &error)) << error;
    ASSERT_TRUE(reader.CheckBlock(&error)) << error;
    const ConfigBlock& block = reader.block();
    EXPECT_EQ(block.PayloadOffset, static_cast<int32_t>(test::MakeFakeStub().size()));
    EXPECT_EQ(block.ExpectedFileSize, reader.fileSize());
    EXPECT_EQ(block.RecordCount, 5);
    EXPECT_STREQ(block.SetupCommand, "setup.exe /q");
    EXPECT_STREQ(block.PathPrefix, "C:\\SRC\\");
    std::vector<std::string> names;
    // offset runs along the chain of records. It starts at the payload and must end at the file's
    // size, so the loop also shows that nothing lies behind the last record.
    int64_t offset = block.PayloadOffset;
    int32_t chunks = 0;
    for (int i = 1; i <= block.RecordCount; ++i) {
        RecordInfo r;
        ASSERT_TRUE(reader.ReadRecord(i, offset, &r, &error)) << error;
        names.push_back(r.head.Name);
        EXPECT_EQ(r.member.name, r.fileName);
        EXPECT_EQ(r.member.centralFlags, 0);
        EXPECT_EQ(r.member.attributes, 0x20);
        chunks += ChunkCount(r.head.DataSize);
        offset = r.end;
    }
    EXPECT_EQ(offset, reader.fileSize());
    EXPECT_EQ(chunks, block.TotalChunks);
    // Records are ordered by path and not by creation: setup.exe was written first in SetUp and
    // comes last here.
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\SRC\\bin\\data.bin",
                                               "C:\\SRC\\bin\\deep\\er\\notes.txt",
                                               "C:\\SRC\\bin\\empty", "C:\\SRC\\readme.txt",
                                               "C:\\SRC\\setup.exe"}));

    VerifyReport report;
    EXPECT_TRUE(VerifyInstaller(out, &report)) << report.fault;
    EXPECT_TRUE(report.warnings.empty());

    ExtractSummary extracted;
    ASSERT_TRUE(ExtractInstaller(out, tmp_ / "x", &extracted, &error)) << error;
    EXPECT_EQ(extracted.files, 5);
    for (const char* name : {"setup.exe", "readme.txt", "bin/data.bin", "bin/deep/er/notes.txt",
                             "bin/empty"}) {
        EXPECT_EQ(ReadBytes(tmp_ / (std::string("x/") + name)),
                  ReadBytes(src_ + "/" + name))
            << name;
    }
}

// Workers, the window of files in memory and large files deflated in pieces
// change nothing but speed and memory: the same input gives the same bytes.
TEST_F(PackDirectoryTest, OutputIsTheSameForAnyThreadCountAndWindow) {
    WriteBytes(src_ + "/big/one-mebibyte.txt", test::TextContent(1 << 20, 5));
    WriteBytes(src_ + "/big/random.bin", test::RandomContent(300000, 6));
    std::string error;
    // No fixed time is given, so the records carry the files' own times. The runs can be compared
    // because the source files are not touched between them.
    PackOptions options;
    options.threads = 1;
    ASSERT_TRUE(Pack(options, tmp_ / "a.exe", &error)) << error;
    options.threads = 4;
    options.windowBytes = 1;  // one file at a time in memory
    ASSERT_TRUE(Pack(options, tmp_ / "b.exe", &error)) << error;
    options.threads = 3;
    options.windowBytes = 100000;
    ASSERT_TRUE(Pack(options, tmp_ / "c.exe", &error)) << error;
    const std::vector<uint8_t> a = ReadBytes(tmp_ / "a.exe");
    EXPECT_EQ(a, ReadBytes(tmp_ / "b.exe"));
    EXPECT_EQ(a, ReadBytes(tmp_ / "c.exe"));
    // The last options are used again over the existing a.exe, so this also covers replacing an
    // earlier output.
    ASSERT_TRUE(Pack(options, tmp_ / "a.exe", &error)) << error;
    EXPECT_EQ(a, ReadBytes(tmp_ / "a.exe"));
}

TEST_F(PackDirectoryTest, LargeFilesAreDeflatedInPiecesOrStoredWhenThatIsSmaller) {
    WriteBytes(src_ + "/big/one-mebibyte.txt", test::TextContent(1 << 20, 5));
    WriteBytes(src_ + "/big/random.bin", test::RandomContent((1 << 20) + 17, 6));
    for (bool store : {false, true}) {
        PackOptions options;
        // Only bin/data.bin (70000 bytes) and the two files in big are larger than this threshold,
        // while readme.txt (40000) and the rest stay below it, so one installer holds files from
        // both sides of it.
        options.streamThreshold = 60000;
        options.archive.store = store;
        const std::string out = tmp_ / (store ? "stored.exe" : "streamed.exe");
        std::string error;
        ASSERT_TRUE(Pack(options, out, &error)) << error;
        VerifyReport report;
        ASSERT_TRUE(VerifyInstaller(out, &report)) << report.fault;
        InstallerReader reader;
        ASSERT_TRUE(reader.Open(out, &error));
        int64_t offset = reader.block().PayloadOffset;
        for (int i = 1; i <= reader.block().RecordCount; ++i) {
            RecordInfo r;
            ASSERT_TRUE(reader.ReadRecord(i, offset, &r, &error)) << error;
            const std::string name = r.head.Name;
            // Method 0 is stored and 8 is deflated. With store off, the random files must fall
            // back to stored whether they are above the threshold, as bin\data.bin, or below it,
            // as setup.exe, and an empty file has nothing to deflate. The names carry no prefix
            // because none is set.
            if (store || name == "big\\random.bin" || name == "bin\\data.bin" ||
                name == "setup.exe" || r.member.size < 2) {
                EXPECT_EQ(r.member.method, 0) << name;
            } else {
                EXPECT_EQ(r.member.method, 8) << name;
            }
            offset = r.end;
        }
        const std::string x = tmp_ / (store ? "xs" : "xd");
        ExtractSummary summary;
        ASSERT_TRUE(ExtractInstaller(out, x, &summary, &error)) << error;
        EXPECT_EQ(ReadBytes(x + "/big/random.bin"), ReadBytes(src_ + "/big/random.bin"));
        EXPECT_EQ(ReadBytes(x + "/big/one-mebibyte.txt"), ReadBytes(src_ + "/big/one-mebibyte.txt"));
    }
}

TEST_F(PackDirectoryTest, AGivenTimeMakesTheFilesTimesIrrelevant) {
    PackOptions options;
    options.fixedTime = true;
    options.dosDate = MakeDosDate(2020, 2, 29);
    options.dosTime = MakeDosTime(8, 30, 0);
    std::string error;
    ASSERT_TRUE(Pack(options, tmp_ / "a.exe", &error)) << error;
    // Fifty hours back changes the date as well as the time of day, so a leak of the file's own
    // time into either field would show.
    fs::last_write_time(fs::u8path(src_ + "/readme.txt"),
                        fs::last_write_time(fs::u8path(src_ + "/readme.txt")) - std::chrono::hours(50));
    ASSERT_TRUE(Pack(options, tmp_ / "b.exe", &error)) << error;
    EXPECT_EQ(ReadBytes(tmp_ / "a.exe"), ReadBytes(tmp_ / "b.exe"));
    InstallerReader reader;
    ASSERT_TRUE(reader.Open(tmp_ / "a.exe", &error));
    RecordInfo r;
    ASSERT_TRUE(reader.ReadRecord(1, reader.block().PayloadOffset, &r, &error)) << error;
    // The time is stored twice, packed into the record's head and as separate date and time in the
    // archive member, and both copies must come from the options.
    EXPECT_EQ(r.head.DosDateTime, MakeRecordDosDateTime(options.dosDate, options.dosTime));
    EXPECT_EQ(r.member.dosDate, options.dosDate);
    EXPECT_EQ(r.member.dosTime, options.dosTime);
}

TEST_F(PackDirectoryTest, RefusesWhatTheFormatOrWindowsCannotHoldAndLeavesNothing) {
    // setup changes the options, the source folder or both, and expected is a part of the error
    // that must result. The title and password cases go one character over their limits, 80
    // against 79 and 40 against 39, so they fail if a limit grows by even one.
    struct Case {
        const char* what;
        std::function<void(PackOptions*, const std::string& src)> setup;
        const char* expected;
    } cases[] = {
        {"long name",
         [](PackOptions* o, const std::string& src) {
             // The name adds up to 100 + 1 for the prefix and 80 + 1 + 80 for the path, 262 in all
             // and two over the limit, while each part alone is short enough for common file
             // systems to create.
             o->settings.pathPrefix = std::string(100, 'P') + "\\";
             WriteText(src + "/" + std::string(80, 'd') + "/" + std::string(80, 'f'), "x");
         },
         "at most 260"},
        {"non-ASCII name",
         [](PackOptions*, const std::string& src) { WriteText(src + "/caf\xC3\xA9.txt", "x"); },
         "code page 1252 can"},
        {"name outside 1252",
         [](PackOptions* o, const std::string& src) {
             // The UTF-8 bytes E6 97 A5 encode U+65E5, for which code page 1252 has no character.
             // The error names the code point.
             o->codePage = CodePage::Windows1252;
             WriteText(src + "/\xE6\x97\xA5.txt", "x");
         },
         "U+65E5"},
#ifndef _WIN32  // Windows cannot create such a file to begin with
        {"device name",
         [](PackOptions*, const std::string& src) { WriteText(src + "/sub/aux.txt", "x"); },
         "device name"},
#endif
        {"prefix without backslash",
         [](PackOptions* o, const std::string&) { o->settings.pathPrefix = "APP"; },
         "end with a backslash"},
        {"title too long",
         [](PackOptions* o, const std::string&) { o->settings.productTitle = std::string(80, 't'); },
         "at most 79"},
        {"password too long",
         [](PackOptions* o, const std::string&) { o->settings.password = std::string(40, 'p'); },
         "at most 39"},
    };
    // Code page 1252 writes the CODEPAGE resource, which needs a stub laid
    // out as a linker lays it out.
    WriteBytes(stub_, MakeAlignedStub());
    for (const Case& c : cases) {
        // A folder per case keeps the files of one case from causing the error of the next. The
        // stub lives in tmp_ instead, so it does not appear in the listing checked below.
        ScratchDir tmp;
        const std::string src = tmp / "src";
        // With one ordinary file in place, cases that change only options cannot fail because the
        // folder is empty.
        WriteText(src + "/ok.txt", "fine");
        PackOptions options;
        c.setup(&options, src);
        const std::string out = tmp / "out.exe";
        std::string error;
        PackSummary summary;
        EXPECT_FALSE(PackDirectory(stub_, src, options, out, &summary, &error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        // Neither the installer nor a temporary file is left.
        EXPECT_EQ(TopLevel(tmp.path()),
                  std::vector<std::string>{"src" + std::string(1, fs::path::preferred_separator)})
            << c.what;
    }
}

TEST_F(PackDirectoryTest, RefusesAnEmptyFolderAndAStubThatIsMissingOrAlreadyPacked) {
    std::string error;
    const std::string empty = tmp_ / "empty";
    fs::create_directories(fs::u8path(empty));
    PackSummary summary;
    EXPECT_FALSE(PackDirectory(stub_, empty, PackOptions(), tmp_ / "o.exe", &summary, &error));
    EXPECT_NE(error.find("nothing to pack"), std::string::npos) << error;

    ASSERT_TRUE(Pack(PackOptions(), tmp_ / "packed.exe", &error)) << error;
    EXPECT_FALSE(PackDirectory(tmp_ / "packed.exe", src_, PackOptions(), tmp_ / "o.exe", &summary,
                               &error));
    EXPECT_NE(error.find("cannot use the stub " + tmp_ / "packed.exe" + ": "), std::string::npos)
        << error;
    EXPECT_NE(error.find("already written"), std::string::npos) << error;

    // The sentence names the stub and the system's reason.
    const std::string missing = tmp_ / "missing.exe";
    EXPECT_FALSE(PackDirectory(missing, src_, PackOptions(), tmp_ / "o.exe", &summary, &error));
    // rfind from position 0 tests that the error starts with this text. What follows is the
    // system's reason, which differs between platforms and is left unchecked.
    EXPECT_EQ(error.rfind("cannot open the stub " + missing + ": ", 0), 0u) << error;
    EXPECT_FALSE(Exists(tmp_ / "o.exe"));
}

TEST_F(PackDirectoryTest, Windows1252NamesAreConvertedAndComeBackAsUtf8) {
    WriteText(src_ + "/d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.txt", "euro");
    PackOptions options;
    options.codePage = CodePage::Windows1252;
    WriteBytes(stub_, MakeAlignedStub());  // it takes the CODEPAGE resource
    const std::string out = tmp_ / "out.exe";
    std::string error;
    ASSERT_TRUE(Pack(options, out, &error)) << error;
    InstallerReader reader;
    ASSERT_TRUE(reader.Open(out, &error));
    int64_t offset = reader.block().PayloadOffset;
    bool found = false;
    for (int i = 1; i <= reader.block().RecordCount; ++i) {
        RecordInfo r;
        ASSERT_TRUE(reader.ReadRecord(i, offset, &r, &error)) << error;
        // The record holds one byte per character: é shrinks from C3 A9 to E9, à from C3 A0 to E0,
        // and the euro sign from E2 82 AC to 80. The folder separator becomes a backslash.
        found = found || std::string(r.head.Name) == "d\xE9j\xE0\\\x80.txt";
        offset = r.end;
    }
    EXPECT_TRUE(found);
    ExtractSummary summary;
    ASSERT_TRUE(ExtractInstaller(out, tmp_ / "x", &summary, &error)) << error;
    EXPECT_EQ(ReadBytes(tmp_ / "x/d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.txt"),
              (std::vector<uint8_t>{'e', 'u', 'r', 'o'}));
}

// An output inside the folder would be packed into itself, or replace a
// file being packed: refused before anything is written.
TEST_F(PackDirectoryTest, AnOutputInsideTheFolderIsRefused) {
    const std::vector<uint8_t> setup = ReadBytes(src_ + "/setup.exe");
    // The first path would replace a file being packed, the second would add one, and the third
    // steps out of bin but still ends up in the folder, so its .. must not get it past the check.
    for (const std::string& out : {src_ + "/setup.exe", src_ + "/new-installer.exe",
                                   src_ + "/bin/../other.exe"}) {
        std::string error;
        PackSummary summary;
        EXPECT_FALSE(Pack(PackOptions(), out, &error, &summary)) << out;
        EXPECT_NE(error.find("inside the folder being packed"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadBytes(src_ + "/setup.exe"), setup);
    EXPECT_FALSE(Exists(src_ + "/new-installer.exe"));
}

TEST_F(PackDirectoryTest, WarnsAboutAMissingSetupProgram) {
    PackOptions options;
    options.settings.setupCommand = "install.exe /s";
    std::string error;
    PackSummary summary;
    ASSERT_TRUE(Pack(options, tmp_ / "out.exe", &error, &summary)) << error;
    ASSERT_EQ(summary.warnings.size(), 1u);
    EXPECT_NE(summary.warnings[0].find("install.exe"), std::string::npos);

    // The same summary is passed again, so an empty list also shows that warnings of the earlier
    // pack do not carry over.
    options.settings.setupCommand = "SETUP.EXE";  // Windows finds it whatever the case
    ASSERT_TRUE(Pack(options, tmp_ / "out.exe", &error, &summary)) << error;
    EXPECT_TRUE(summary.warnings.empty());
}

}  // namespace
}  // namespace sfx::pack
