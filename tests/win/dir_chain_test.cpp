// Making and removing a record's directory chain below a base directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "workarea/dir_chain.h"
#include "support/win/test_support_win.h"
#include "win/level_failure.h"

namespace {

using namespace sfx::test;

// A stand-in for CreateDirectoryA that records every call, and that fails
// with a chosen error for one path (without creating anything) while every
// other call goes to the real one.
std::vector<std::string> createCalls;
std::string failPath;
DWORD failError = 0;

BOOL WINAPI RecordingCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    createCalls.push_back(path);
    if (!failPath.empty() && failPath == path) {
        SetLastError(failError);
        return FALSE;
    }
    return CreateDirectoryA(path, security);
}

class DirChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        createCalls.clear();
        failPath.clear();
        failError = 0;
        base = scratch.path() + "\\";
    }

    void TearDown() override { SetCurrentDirectoryA("C:\\"); }

    std::string recorded() const { return sfx::test::RecordedFailure(failure); }
    static std::string levelFailed(const std::string& level) { return sfx::test::LevelFailed(level); }

    ScratchDir scratch;
    std::string base;  // with its closing backslash, as WorkDir has it
    sfx::Failure failure;
};

TEST_F(DirChainTest, CreatesEachLevelInOrder) {
    EXPECT_TRUE(
        sfx::CreateDirChainWith(base.c_str(), "A\\B\\C\\", RecordingCreateDirectory, &failure));
    const std::vector<std::string> expected = {base + "A", base + "A\\B", base + "A\\B\\C"};
    EXPECT_EQ(createCalls, expected);
    EXPECT_TRUE(DirExists(base + "A\\B\\C"));
    EXPECT_EQ(recorded(), "");
}

// Which levels a chain has: only parts closed by a backslash, and a
// backslash at offset 0 ends the chain before it starts.
TEST_F(DirChainTest, LevelsOfAChain) {
    struct Case {
        const char* chain;
        std::vector<std::string> levels;
    };
    const Case cases[] = {
        {"", {}},
        {"A\\B", {"A"}},
        {"FILE.TXT", {}},
        {"\\A\\B\\", {}},
        {"X\\", {"X"}},
        {"P\\Q\\R\\S\\", {"P", "P\\Q", "P\\Q\\R", "P\\Q\\R\\S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chain);
        createCalls.clear();
        EXPECT_TRUE(
            sfx::CreateDirChainWith(base.c_str(), c.chain, RecordingCreateDirectory, &failure));
        std::vector<std::string> expected;
        for (const std::string& level : c.levels) expected.push_back(base + level);
        EXPECT_EQ(createCalls, expected);
    }
    EXPECT_FALSE(Exists(base + "B"));
    EXPECT_FALSE(Exists(base + "A\\B"));
}

TEST_F(DirChainTest, ExistingLevelsArePassed) {
    ASSERT_TRUE(MakeDir(base + "A"));
    ASSERT_TRUE(WriteText(base + "A\\keep.txt", "kept"));
    EXPECT_TRUE(sfx::CreateDirChain(base.c_str(), "A\\B\\", &failure));
    EXPECT_TRUE(sfx::CreateDirChain(base.c_str(), "A\\B\\", &failure));
    EXPECT_TRUE(DirExists(base + "A\\B"));
    EXPECT_EQ(ReadText(base + "A\\keep.txt"), "kept");
    EXPECT_EQ(recorded(), "");
}

// A level that cannot be made is reported once, by its path, and the levels
// before it stay.
TEST_F(DirChainTest, MissingBaseReportsTheFirstLevel) {
    const std::string missing = base + "missing\\";
    EXPECT_FALSE(sfx::CreateDirChain(missing.c_str(), "A\\B\\", &failure));
    EXPECT_EQ(recorded(), levelFailed(missing + "A"));
    EXPECT_FALSE(Exists(missing));
}

TEST_F(DirChainTest, FileInTheWayFailsWithTheLevelPath) {
    ASSERT_TRUE(MakeDir(base + "A"));
    ASSERT_TRUE(WriteText(base + "A\\B", "a file, not a folder"));
    EXPECT_FALSE(sfx::CreateDirChain(base.c_str(), "A\\B\\C\\", &failure));
    EXPECT_EQ(recorded(), levelFailed(base + "A\\B\\C"));
    EXPECT_EQ(ReadText(base + "A\\B"), "a file, not a folder");
}

// How each class of error from the creation is taken, for a level that is
// there (so the probe file can be made in it) and for one that is not: one
// code of each class.
TEST_F(DirChainTest, ErrorClasses) {
    struct Case {
        DWORD error;
        bool whenPresent;  // result when the level exists
        bool whenAbsent;   // result when it does not
    };
    const Case cases[] = {
        {ERROR_PATH_NOT_FOUND, false, false},  // not found: a failure, without a probe
        {ERROR_ACCESS_DENIED, true, false},    // access denied: the probe decides
        {ERROR_WRITE_PROTECT, true, false},    // the block of device errors likewise
        {ERROR_ALREADY_EXISTS, true, true},    // anything else: the level counts as there
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.error));
        for (const bool present : {true, false}) {
            const std::string name = "L" + std::to_string(n++);
            failPath = base + name;
            failError = c.error;
            if (present) {
                ASSERT_TRUE(MakeDir(failPath));
            }
            failure = sfx::Failure{};
            const bool made = present ? c.whenPresent : c.whenAbsent;
            EXPECT_EQ(sfx::CreateDirChainWith(base.c_str(), (name + "\\").c_str(),
                                              RecordingCreateDirectory, &failure),
                      made)
                << (present ? "present" : "absent");
            EXPECT_EQ(recorded(), made ? "" : levelFailed(failPath));
            // The probe leaves nothing behind.
            EXPECT_FALSE(Exists(failPath + "\\p~~~~~~~.zxw"));
        }
    }
}

// Access denied on a level where the probe file cannot be made either (a
// folder of the probe's name is in the way): IDS_CANNOT_CREATE_DIR for that level.
TEST_F(DirChainTest, AccessDeniedWithFailingProbe) {
    ASSERT_TRUE(MakeDir(base + "A"));
    ASSERT_TRUE(MakeDir(base + "A\\B"));
    ASSERT_TRUE(MakeDir(base + "A\\B\\p~~~~~~~.zxw"));
    failPath = base + "A\\B";
    failError = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(
        sfx::CreateDirChainWith(base.c_str(), "A\\B\\C\\", RecordingCreateDirectory, &failure));
    EXPECT_EQ(recorded(), levelFailed(base + "A\\B"));
    EXPECT_FALSE(Exists(base + "A\\B\\C"));
    EXPECT_TRUE(DirExists(base + "A\\B\\p~~~~~~~.zxw"));
}

TEST_F(DirChainTest, ProbeWritesAndDeletesItsFile) {
    EXPECT_TRUE(sfx::IsDirWritable(scratch.path().c_str()));
    EXPECT_TRUE(sfx::IsDirWritable(base.c_str()));
    EXPECT_FALSE(Exists(base + "p~~~~~~~.zxw"));
    // A file of that name is replaced and then gone.
    ASSERT_TRUE(WriteText(base + "p~~~~~~~.zxw", "old"));
    EXPECT_TRUE(sfx::IsDirWritable(base.c_str()));
    EXPECT_FALSE(Exists(base + "p~~~~~~~.zxw"));
    EXPECT_FALSE(sfx::IsDirWritable((base + "missing").c_str()));
    // Too long for the path buffer with the probe name: refused, not cut.
    const std::string longDir = base + std::string(250, 'x');
    EXPECT_FALSE(sfx::IsDirWritable(longDir.c_str()));
}

// Level paths longer than 255 characters are refused with IDS_CANNOT_CREATE_DIR naming
// the whole path; the levels before stay.
TEST_F(DirChainTest, OverlongLevelIsRefusedWhole) {
    const std::string first(60, 'a');
    std::string chain = first + "\\";
    std::string second(256 - base.size() - chain.size(), 'b');
    chain += second + "\\";
    const std::string fitting = base + first;
    const std::string tooLong = base + first + "\\" + second;
    ASSERT_EQ(tooLong.size(), 256u);
    EXPECT_FALSE(
        sfx::CreateDirChainWith(base.c_str(), chain.c_str(), RecordingCreateDirectory, &failure));
    EXPECT_EQ(createCalls, std::vector<std::string>{fitting});
    EXPECT_EQ(recorded(), levelFailed(tooLong));
    EXPECT_TRUE(DirExists(fitting));

    // One character less fits (and may still fail in the file system, which
    // then reports it the same way).
    chain = first + "\\" + second.substr(1) + "\\";
    createCalls.clear();
    sfx::CreateDirChainWith(base.c_str(), chain.c_str(), RecordingCreateDirectory, &failure);
    EXPECT_EQ(createCalls.size(), 2u);
}

TEST_F(DirChainTest, RemovesDeepestFirstAndNeverTheBase) {
    ASSERT_TRUE(sfx::CreateDirChain(base.c_str(), "A\\B\\C\\", &failure));
    sfx::RemoveDirChain(base.c_str(), "A\\B\\C\\");
    EXPECT_FALSE(Exists(base + "A"));
    // The base is kept although it is empty now, also when the chain names
    // it through an empty level.
    EXPECT_TRUE(DirExists(scratch.path()));
    sfx::RemoveDirChain(base.c_str(), "\\");
    sfx::RemoveDirChain(base.c_str(), "A\\");
    EXPECT_TRUE(DirExists(scratch.path()));
    // The base spelt in another case is still the base.
    std::string lowerBase = base;
    for (char& ch : lowerBase) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    sfx::RemoveDirChain(lowerBase.c_str(), "\\");
    EXPECT_TRUE(DirExists(scratch.path()));
}

// Removal takes every part as a level, also one without a closing
// backslash.
TEST_F(DirChainTest, RemovalOfChainWithoutClosingBackslash) {
    ASSERT_TRUE(MakeDir(base + "A"));
    ASSERT_TRUE(MakeDir(base + "A\\B"));
    sfx::RemoveDirChain(base.c_str(), "A\\B");
    EXPECT_FALSE(Exists(base + "A"));
}

TEST_F(DirChainTest, SharedParentStaysUntilEmpty) {
    ASSERT_TRUE(sfx::CreateDirChain(base.c_str(), "P\\ONE\\", &failure));
    ASSERT_TRUE(sfx::CreateDirChain(base.c_str(), "P\\TWO\\", &failure));
    sfx::RemoveDirChain(base.c_str(), "P\\ONE\\");
    EXPECT_FALSE(Exists(base + "P\\ONE"));
    EXPECT_TRUE(DirExists(base + "P\\TWO"));
    sfx::RemoveDirChain(base.c_str(), "P\\TWO\\");
    EXPECT_FALSE(Exists(base + "P"));
    EXPECT_TRUE(DirExists(scratch.path()));
}

TEST_F(DirChainTest, LevelsHoldingFilesStay) {
    ASSERT_TRUE(sfx::CreateDirChain(base.c_str(), "A\\B\\C\\", &failure));
    ASSERT_TRUE(WriteText(base + "A\\B\\left.txt", "left"));
    sfx::RemoveDirChain(base.c_str(), "A\\B\\C\\");
    EXPECT_FALSE(Exists(base + "A\\B\\C"));
    EXPECT_EQ(ReadText(base + "A\\B\\left.txt"), "left");
    // Levels already gone are passed on the way up.
    sfx::RemoveDirChain(base.c_str(), "A\\B\\C\\");
    EXPECT_TRUE(DirExists(base + "A\\B"));
}

TEST_F(DirChainTest, RemovalLeavesCurrentDirectoryAtDriveC) {
    ASSERT_TRUE(sfx::CreateDirChain(base.c_str(), "A\\", &failure));
    // Being the current directory would keep A from going.
    ASSERT_TRUE(SetCurrentDirectoryA((base + "A").c_str()));
    sfx::RemoveDirChain(base.c_str(), "A\\");
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof(current), current);
    EXPECT_EQ(UpperAscii(current), "C:\\");
    EXPECT_FALSE(Exists(base + "A"));

    // An empty chain does nothing at all, not even that.
    ASSERT_TRUE(SetCurrentDirectoryA(scratch.path().c_str()));
    sfx::RemoveDirChain(base.c_str(), "");
    GetCurrentDirectoryA(sizeof(current), current);
    EXPECT_EQ(UpperAscii(current), UpperAscii(scratch.path()));
}

}  // namespace
