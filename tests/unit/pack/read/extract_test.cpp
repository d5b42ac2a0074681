/*
 * Extracts installers built in a scratch folder and checks what lands on disk. A test describes
 * its payload as a list of records, the fixture turns them into an installer file, and
 * ExtractInstaller unpacks that file into a folder beside it, whose files are then compared with
 * the source content. The cases cover placement, names refused up front, replaced files, a damaged
 * archive and, outside Windows, links already present in the target.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/payload_record.h"
#include "pack/read/extract.h"
#include "pack/sys/clock.h"
#include "pack/text/dos_time.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace sfx::pack {
namespace {

using test::BuildInstaller;
using test::Exists;
using test::MakeRecord;
using test::RecordSpec;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

std::tm LocalRecordTime(uint16_t dosDate, uint16_t dosTime) {
    std::tm tm = {};
    EXPECT_TRUE(FromDosDateTime(dosDate, dosTime, &tm));
    return tm;
}

InstallerSettings Prefix(const std::string& prefix) {
    InstallerSettings s;
    s.pathPrefix = prefix;
    return s;
}

class ExtractTest : public ::testing::Test {
protected:
    // The file has the same name on each call, so a second Write in one test replaces the first
    // installer and returns the same path.
    std::string Write(const std::vector<RecordSpec>& records, const std::string& prefix = "X:\\SRC\\") {
        const std::string path = tmp_ / "installer.exe";
        WriteBytes(path, BuildInstaller(Prefix(prefix), records).bytes);
        return path;
    }
    ScratchDir tmp_;
};

// The stub drops the prefix's length from the folder part without comparing
// it, and writes the member under its own name.
TEST_F(ExtractTest, PlacesFilesWhereTheStubWould) {
    const std::vector<uint8_t> a = test::TextContent(5000, 1);
    const std::vector<uint8_t> b = test::RandomContent(700, 2);
    const std::string path =
        Write({MakeRecord("C:\\ABC\\BIN\\a.dll", a), MakeRecord("Q:\\XYZ\\top.txt", b),
               MakeRecord("C:\\ABC\\BIN\\.\\DEEP\\b.dll", b)},
              "C:\\ABC\\");
    ExtractSummary summary;
    std::string fault;
    ASSERT_TRUE(ExtractInstaller(path, tmp_ / "out", &summary, &fault)) << fault;
    EXPECT_EQ(summary.files, 3);
    EXPECT_EQ(ReadBytes(tmp_ / "out/BIN/a.dll"), a);
    EXPECT_EQ(ReadBytes(tmp_ / "out/top.txt"), b);
    EXPECT_EQ(ReadBytes(tmp_ / "out/BIN/DEEP/b.dll"), b);
    // The record's time, read as local time.
    EXPECT_EQ(test::ModificationTime(tmp_ / "out/top.txt"),
              LocalTimeToUnix(LocalRecordTime(MakeDosDate(2024, 5, 17), MakeDosTime(13, 45, 30))));
}

TEST_F(ExtractTest, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
    const std::vector<uint8_t> a = test::TextContent(100, 1);
    // The good record comes first, so first.txt would be on disk if names were checked one by one
    // while writing. Without the 7 characters of the prefix the second folder is ..\, which leads
    // from out to the scratch folder.
    const std::string path =
        Write({MakeRecord("X:\\SRC\\first.txt", a), MakeRecord("X:\\SRC\\..\\escape.txt", a)});
    ExtractSummary summary;
    std::string fault;
    EXPECT_FALSE(ExtractInstaller(path, tmp_ / "out", &summary, &fault));
    EXPECT_NE(fault.find("record 2"), std::string::npos) << fault;
    EXPECT_FALSE(Exists(tmp_ / "out/first.txt"));
    EXPECT_FALSE(Exists(tmp_ / "escape.txt"));
}

TEST_F(ExtractTest, AnExistingFileIsReplacedAndABadCrcLeavesNoFile) {
    const std::vector<uint8_t> a = test::TextContent(3000, 1);
    std::string path = Write({MakeRecord("X:\\SRC\\a.txt", a)});
    test::WriteText(tmp_ / "out/a.txt", "old");
    ExtractSummary summary;
    std::string fault;
    ASSERT_TRUE(ExtractInstaller(path, tmp_ / "out", &summary, &fault)) << fault;
    EXPECT_EQ(ReadBytes(tmp_ / "out/a.txt"), a);

    std::vector<RecordSpec> records = {MakeRecord("X:\\SRC\\b.txt", a)};
    std::vector<uint8_t>& archive = records[0].archive;
    // Counted from the end: 22 bytes of end record, 46 of central header and 5 for the name b.txt,
    // then 16 into that header. A name of another length needs another sum.
    archive[archive.size() - 22 - 46 - 5 + 16] ^= 1;  // the central header's CRC-32
    path = Write(records);
    EXPECT_FALSE(ExtractInstaller(path, tmp_ / "out", &summary, &fault));
    EXPECT_NE(fault.find("CRC-32"), std::string::npos) << fault;
    EXPECT_FALSE(Exists(tmp_ / "out/b.txt"));
}

#ifndef _WIN32
TEST_F(ExtractTest, SymbolicLinksInTheWayAreRefusedNotFollowed) {
    const std::vector<uint8_t> a = test::TextContent(100, 1);
    const std::string outside = tmp_ / "outside";
    fs::create_directories(outside);
    test::WriteText(outside + "/a.txt", "keep");

    // A folder of the payload that is a link to elsewhere.
    fs::create_directories(fs::u8path(tmp_ / "out1"));
    // Followed, the link would send BIN\a.txt to outside/a.txt and overwrite its "keep".
    fs::create_directory_symlink(outside, tmp_ / "out1/BIN");
    std::string path = Write({MakeRecord("X:\\SRC\\BIN\\a.txt", a)});
    ExtractSummary summary;
    std::string fault;
    EXPECT_FALSE(ExtractInstaller(path, tmp_ / "out1", &summary, &fault));
    EXPECT_NE(fault.find("symbolic link"), std::string::npos) << fault;

    // A file of the payload that is a link to elsewhere.
    fs::create_directories(fs::u8path(tmp_ / "out2"));
    fs::create_symlink(outside + "/a.txt", tmp_ / "out2/a.txt");
    path = Write({MakeRecord("X:\\SRC\\a.txt", a)});
    EXPECT_FALSE(ExtractInstaller(path, tmp_ / "out2", &summary, &fault));
    EXPECT_NE(fault.find("not a regular file"), std::string::npos) << fault;

    // A hard link is replaced, not written through.
    fs::create_directories(fs::u8path(tmp_ / "out3"));
    fs::create_hard_link(outside + "/a.txt", tmp_ / "out3/a.txt");
    ASSERT_TRUE(ExtractInstaller(path, tmp_ / "out3", &summary, &fault)) << fault;
    EXPECT_EQ(ReadBytes(tmp_ / "out3/a.txt"), a);
    // Also shows that the two refused extractions above left the outside file alone.
    EXPECT_EQ(ReadBytes(outside + "/a.txt"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}
#endif

}  // namespace
}  // namespace sfx::pack
