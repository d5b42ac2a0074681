// Choosing and creating the working directory: TEMP first, then the Windows
// directory; only a directory this run created is ever taken.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "workarea/workdir.h"
#include "support/win/test_support_win.h"

namespace {

using namespace sfx::test;

std::string WindowsDir() {
    char dir[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(dir, sizeof(dir));
    return std::string(dir, length);
}

uint64_t OwnFileLength() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Drive queries with fixed answers; the roots asked about are recorded.
uint64_t fakeFreeBytes = 0;
char fakeRemovableDrive = '\0';
std::string askedRoots;

UINT FakeDriveType(const char* root) {
    askedRoots += std::string(root) + "|";
    return root[0] == fakeRemovableDrive ? DRIVE_REMOVABLE : DRIVE_FIXED;
}
uint64_t FakeFreeBytes(const char*) { return fakeFreeBytes; }
const sfx::DriveQueries kFakeQueries = {FakeDriveType, FakeFreeBytes};

// Removable drive A: only; everything else as the system says.
UINT DriveAIsRemovable(const char* root) {
    return root[0] == 'A' ? DRIVE_REMOVABLE : GetDriveTypeA(root);
}
const sfx::DriveQueries kDriveARemovable = {DriveAIsRemovable, sfx::DriveFreeBytes};

class WorkDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        workDir[0] = '\0';
        fakeFreeBytes = 0;
        fakeRemovableDrive = '\0';
        askedRoots.clear();
    }

    // A directory made by a selection that fell back to the Windows
    // directory lies outside the scratch folder: it goes here. A selection
    // only ever leaves a directory in workDir that it created.
    void TearDown() override {
        if (workDir[0] != '\0') {
            std::string dir = workDir;
            dir.pop_back();
            RemoveDirectoryA(dir.c_str());
        }
        workDir[0] = '\0';
    }

    // Expects WorkDir to be a directory this run created directly in base.
    void ExpectCreatedUnder(const std::string& base) {
        const std::string prefix = UpperAscii(base) + "\\~EXB";
        const std::string made = workDir;
        ASSERT_EQ(made.size(), prefix.size() + 5) << made;
        EXPECT_EQ(made.compare(0, prefix.size(), prefix), 0) << made;
        EXPECT_EQ(made.back(), '\\');
        EXPECT_TRUE(DirExists(made));
    }

    ScratchDir scratch;
    char workDir[sfx::kWorkDirSize];
};

TEST_F(WorkDirTest, FreshTempGivesUpperCasedPathAndFirstNumber) {
    // A lower-case name in TEMP, with and without its closing backslash.
    for (const char* suffix : {"", "\\"}) {
        SCOPED_TRACE(std::string("suffix '") + suffix + "'");
        const std::string temp = scratch / (std::string("temp") + (suffix[0] ? "b" : "a"));
        ASSERT_TRUE(MakeDir(temp));
        EnvVar env("TEMP", (temp + suffix).c_str());
        workDir[0] = '\0';
        ASSERT_TRUE(sfx::ChooseWorkDir(workDir));
        EXPECT_STREQ(workDir, (UpperAscii(temp) + "\\~EXB0000\\").c_str());
        EXPECT_TRUE(DirExists(workDir));
    }
}

TEST_F(WorkDirTest, OnlyAToZAreUpperCased) {
    // Paths are UTF-8: the bytes of e-acute (and of every other character
    // outside ASCII) stay as they are.
    const std::string temp = scratch / "caf\xC3\xA9";
    ASSERT_TRUE(MakeDir(temp));
    ASSERT_TRUE(sfx::TryWorkDirBase(temp.c_str(), workDir, 0));
    EXPECT_STREQ(workDir, (UpperAscii(scratch.path()) + "\\CAF\xC3\xA9\\~EXB0000\\").c_str());
    EXPECT_TRUE(DirExists(workDir));
}

// Whatever already carries a candidate's name is passed over and left as it
// was: a file, an empty folder, a folder with a file in it.
TEST_F(WorkDirTest, ExistingNamesArePassedOverAndLeftAlone) {
    struct Case {
        const char* what;
        int taken;  // how many names are in use before the selection
        bool asFiles;
        const char* expected;
    };
    const Case cases[] = {
        {"file", 1, true, "~EXB0001"},
        {"folder with a file", 1, false, "~EXB0001"},
        {"three folders", 3, false, "~EXB0003"},
        {"seventeen files", 17, true, "~EXB0011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string temp = scratch / c.what;
        ASSERT_TRUE(MakeDir(temp));
        for (int n = 0; n < c.taken; ++n) {
            char name[16];
            wsprintfA(name, "~EXB%04X", n);
            if (c.asFiles) {
                ASSERT_TRUE(WriteText(temp + "\\" + name, "planted file"));
            } else {
                ASSERT_TRUE(MakeDir(temp + "\\" + name));
                ASSERT_TRUE(WriteText(temp + "\\" + name + "\\keep.txt", "planted"));
            }
        }
        EnvVar env("TEMP", temp.c_str());
        workDir[0] = '\0';
        ASSERT_TRUE(sfx::ChooseWorkDir(workDir));
        EXPECT_STREQ(workDir, (UpperAscii(temp) + "\\" + c.expected + "\\").c_str());
        for (int n = 0; n < c.taken; ++n) {
            char name[16];
            wsprintfA(name, "~EXB%04X", n);
            if (c.asFiles) {
                EXPECT_EQ(ReadText(temp + "\\" + name), "planted file");
            } else {
                EXPECT_EQ(ReadText(temp + "\\" + name + "\\keep.txt"), "planted");
            }
        }
    }
}

// TEMP that is unset, empty, missing, too long, or on a removable drive is
// passed over for the Windows directory.
TEST_F(WorkDirTest, UnusableTempFallsBackToTheWindowsDirectory) {
    // A real folder whose path with its closing backslash is 119 characters:
    // one more than leaves room in WorkDir for the name and the backslash.
    std::string tooLong = scratch.path() + "\\";
    tooLong += std::string(118 - tooLong.size(), 'x');
    ASSERT_TRUE(MakeDir(tooLong));
    ASSERT_EQ(tooLong.size(), 118u);

    struct Case {
        const char* what;
        const char* temp;
    };
    const std::string missing = scratch / "missing";
    const Case cases[] = {
        {"unset", nullptr},
        {"empty", ""},
        {"missing folder", missing.c_str()},
        {"too long", tooLong.c_str()},
        {"removable drive", "A:\\TEMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvVar env("TEMP", c.temp);
        workDir[0] = '\0';
        ASSERT_TRUE(sfx::ChooseWorkDirWith(workDir, kDriveARemovable));
        ExpectCreatedUnder(WindowsDir());
        TearDown();
    }
    EXPECT_FALSE(Exists(missing)) << "nothing is created for a missing TEMP";
}

TEST_F(WorkDirTest, LongestBaseThatFitsFillsWorkDir) {
    // With its closing backslash the base is 118 characters; WorkDir is then
    // 127 characters long, its whole buffer.
    std::string base = scratch.path() + "\\";
    base += std::string(117 - base.size(), 'y');
    ASSERT_TRUE(MakeDir(base));
    ASSERT_TRUE(sfx::TryWorkDirBase((base + "\\").c_str(), workDir, 0));
    EXPECT_EQ(std::strlen(workDir), sfx::kWorkDirSize - 1);
    ExpectCreatedUnder(base);
    // Without the closing backslash it is the same base.
    const std::string first = workDir;
    ASSERT_TRUE(sfx::TryWorkDirBase(base.c_str(), workDir, 0));
    EXPECT_EQ(std::string(workDir), first.substr(0, first.size() - 2) + "1\\");
    // One character more does not fit.
    const std::string longer = base + "z";
    ASSERT_TRUE(MakeDir(longer));
    workDir[0] = '\0';
    EXPECT_FALSE(sfx::TryWorkDirBase(longer.c_str(), workDir, 0));
    EXPECT_STREQ(workDir, "");
}

// Free space against the required bytes, with fixed answers from the drive:
// exactly enough is enough; the product is 64-bit.
TEST_F(WorkDirTest, FreeSpaceMustCoverTheRequiredBytes) {
    struct Case {
        uint64_t freeBytes;
        uint64_t required;
        bool result;
    };
    const Case cases[] = {
        {1000, 1000, true},
        {999, 1000, false},
        {0, 0, true},
        {0, 1, false},
        {5ull << 30, 4u << 20, true},
        {(1ull << 32) + 10, (1ull << 32) + 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.freeBytes) + " free, " + std::to_string(c.required) +
                     " required");
        const std::string base = scratch / ("b" + std::to_string(c.freeBytes) + "_" +
                                            std::to_string(c.required));
        ASSERT_TRUE(MakeDir(base));
        fakeFreeBytes = c.freeBytes;
        workDir[0] = '\0';
        EXPECT_EQ(sfx::TryWorkDirBase(base.c_str(), workDir, c.required, kFakeQueries),
                  c.result);
        EXPECT_EQ(Exists(base + "\\~EXB0000"), c.result);
        EXPECT_EQ(workDir[0] != '\0', c.result);
    }
}

// The drive is asked about by the first three bytes of the upper-cased base.
TEST_F(WorkDirTest, DriveRootIsTheFirstThreeBytes) {
    const std::string base = scratch / "root";
    ASSERT_TRUE(MakeDir(base));
    std::string lower = base;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    fakeFreeBytes = 1;
    ASSERT_TRUE(sfx::TryWorkDirBase(lower.c_str(), workDir, 1, kFakeQueries));
    EXPECT_EQ(askedRoots, UpperAscii(base.substr(0, 3)) + "|");

    // A removable drive is passed over before anything is created.
    fakeRemovableDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(base[0])));
    const std::string other = scratch / "removable";
    ASSERT_TRUE(MakeDir(other));
    EXPECT_FALSE(sfx::TryWorkDirBase(other.c_str(), workDir, 1, kFakeQueries));
    EXPECT_FALSE(Exists(other + "\\~EXB0000"));
}

// The required space is the length of the program's own file.
TEST_F(WorkDirTest, RequiredSpaceIsTheOwnFileLength) {
    const uint64_t length = OwnFileLength();
    ASSERT_GT(length, 0u);
    const std::string temp = scratch / "own";
    ASSERT_TRUE(MakeDir(temp));
    EnvVar env("TEMP", temp.c_str());

    fakeFreeBytes = length;
    ASSERT_TRUE(sfx::ChooseWorkDirWith(workDir, kFakeQueries));
    EXPECT_STREQ(workDir, (UpperAscii(temp) + "\\~EXB0000\\").c_str());

    // One byte fewer: neither TEMP nor the Windows directory will do.
    fakeFreeBytes = length - 1;
    workDir[0] = 'x';
    EXPECT_FALSE(sfx::ChooseWorkDirWith(workDir, kFakeQueries));
    EXPECT_STREQ(workDir, "");
    EXPECT_FALSE(Exists(temp + "\\~EXB0001"));
    EXPECT_EQ(askedRoots.size(), 3 * 4u) << askedRoots;  // TEMP, TEMP, Windows directory
}

TEST_F(WorkDirTest, AbsentBaseGivesNothing) {
    EXPECT_FALSE(sfx::TryWorkDirBase(nullptr, workDir, 0, kFakeQueries));
    EXPECT_FALSE(sfx::TryWorkDirBase("", workDir, 0, kFakeQueries));
    EXPECT_TRUE(askedRoots.empty());
}

TEST(DriveFreeBytes, RealDriveAndBadRoot) {
    ULARGE_INTEGER available, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, &total, &totalFree));
    const uint64_t free = sfx::DriveFreeBytes("C:\\");
    // Other tests write while this runs; the two readings are close, and a
    // 32-bit product would be far off on any disk with more than 4 GiB free.
    const uint64_t expected = totalFree.QuadPart;
    const uint64_t slack = (64ull << 20) + expected / 100;
    EXPECT_LE(free, expected + slack);
    EXPECT_GE(free + slack, expected);

    // A root that names no drive has no free space.
    EXPECT_EQ(sfx::DriveFreeBytes("\\\\?"), 0u);
}

// A base that is not a full path on a drive is passed over, even where the
// drive queries would answer for it: a relative one would name another
// directory as soon as the current directory changes.
TEST_F(WorkDirTest, BaseWithoutDriveRootIsPassedOver) {
    const std::string temp = scratch / "rel";
    ASSERT_TRUE(MakeDir(temp));
    ASSERT_TRUE(SetCurrentDirectoryA(scratch.path().c_str()));
    fakeFreeBytes = 1ull << 40;
    const char* bases[] = {"rel", ".\\rel", "\\rel", "C:rel", "\\\\server\\share\\temp"};
    for (const char* base : bases) {
        EXPECT_FALSE(sfx::TryWorkDirBase(base, workDir, 1, kFakeQueries)) << base;
        EXPECT_FALSE(sfx::TryWorkDirBase(base, workDir, 1)) << base;
    }
    EXPECT_FALSE(Exists(temp + "\\~EXB0000"));
    EXPECT_STREQ(workDir, "");
    SetCurrentDirectoryA("C:\\");
}

}  // namespace
