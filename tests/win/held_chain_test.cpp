// A record's folders made and held below the working folder, and its files
// made in the held folder, never by path. Renames and links from Linux
// replay swaps that another process could try while the stub extracts
// (Windows refuses the rename of a held folder; Wine cannot refuse one made
// from Linux, which is what shows that nothing is looked up by path again).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "res/resource_ids.h"
#include "win32/relative_file.h"
#include "workarea/held_chain.h"
#include "workarea/workdir_hold.h"
#include "support/test_support.h"
#include "support/win/test_support_win.h"
#include "win/level_failure.h"

namespace {

using sfx::test::ScratchDir;

std::wstring Widen(const std::string& utf8) {
    wchar_t wide[MAX_PATH];
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, MAX_PATH);
    return n > 0 ? std::wstring(wide) : std::wstring();
}

class HeldChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = dir / "~EXB0000";
        outside = dir / "outside";
        ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
        base = work + "\\";
        hold = sfx::HoldWorkDir(base.c_str());
        ASSERT_TRUE(hold.valid());
    }

    // Makes name with content in the chain's current folder.
    bool MakeFile(const sfx::HeldChain& chain, const std::wstring& name, const std::string& content) {
        sfx::FileHandle file = sfx::CreateFileIn(chain.Folder(), name.c_str(), name.size());
        return file.valid() && file.WriteExact(content.data(), static_cast<DWORD>(content.size())) &&
               file.Close();
    }

    std::string recorded() const { return sfx::test::RecordedFailure(failure); }
    static std::string levelFailed(const std::string& level) { return sfx::test::LevelFailed(level); }

    ScratchDir dir;
    std::string work;
    std::string outside;
    std::string base;
    sfx::FileHandle hold;
    sfx::Failure failure;
};

TEST_F(HeldChainTest, LevelsAreMadeAndFilesLandInTheLastOne) {
    sfx::HeldChain chain(hold.get());
    // Chains in the order a table lists them: shared levels stay held, the
    // root serves for files at the top.
    const struct {
        const char* chain;
        const wchar_t* name;
        const char* expected;
    } steps[] = {
        {"A\\B\\", L"ONE.TXT", "A\\B\\ONE.TXT"},
        {"A\\B\\", L"TWO.TXT", "A\\B\\TWO.TXT"},
        {"A\\C\\D\\", L"THREE.TXT", "A\\C\\D\\THREE.TXT"},
        {"", L"TOP.TXT", "TOP.TXT"},
        {"A\\", L"FOUR.TXT", "A\\FOUR.TXT"},
        {"\xC3\x89T\xC3\x89\\", L"\u00E9t\u00E9.txt", "\xC3\x89T\xC3\x89\\\xC3\xA9t\xC3\xA9.txt"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chain);
        ASSERT_TRUE(chain.Enter(base.c_str(), step.chain, &failure)) << recorded();
        ASSERT_TRUE(MakeFile(chain, step.name, step.expected));
    }
    for (const auto& step : steps) {
        const std::wstring path = Widen(base) + Widen(step.expected);
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << step.expected;
    }
    EXPECT_EQ(recorded(), "");
}

// More folders than are held at once: a level whose place was taken is
// opened again when a later file needs it.
TEST_F(HeldChainTest, FoldersBeyondWhatIsHeldAreOpenedAgain) {
    sfx::HeldChain chain(hold.get());
    const size_t folders = sfx::kMaxHeldLevels + 40;
    for (size_t n = 0; n <= folders; ++n) {
        char level[32];
        wsprintfA(level, "D%04u\\", static_cast<unsigned>(n % folders));
        ASSERT_TRUE(chain.Enter(base.c_str(), level, &failure)) << recorded();
        ASSERT_TRUE(MakeFile(chain, n < folders ? L"FIRST.TXT" : L"AGAIN.TXT", level));
    }
    EXPECT_EQ(sfx::test::ReadText(base + "D0000\\FIRST.TXT"), "D0000\\");
    EXPECT_EQ(sfx::test::ReadText(base + "D0000\\AGAIN.TXT"), "D0000\\");
    EXPECT_EQ(sfx::test::ReadText(base + "D1063\\FIRST.TXT"), "D1063\\");
}

TEST_F(HeldChainTest, LevelThatIsAFileFailsWhatIsMadeBelowIt) {
    ASSERT_TRUE(sfx::test::WriteText(base + "F", "a file"));
    sfx::HeldChain chain(hold.get());
    // As when made by name: the level counts, the one below it fails.
    EXPECT_FALSE(chain.Enter(base.c_str(), "F\\G\\", &failure));
    EXPECT_EQ(recorded(), levelFailed(base + "F\\G"));
    failure = sfx::Failure();
    // The last level a file: the chain holds, the file in it fails.
    EXPECT_TRUE(chain.Enter(base.c_str(), "F\\", &failure));
    EXPECT_EQ(chain.Folder(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MakeFile(chain, L"X.TXT", "x"));
    EXPECT_EQ(sfx::test::ReadText(base + "F"), "a file");
}

TEST_F(HeldChainTest, LevelThatIsALinkIsRefusedAndNothingLandsWhereItPoints) {
    ASSERT_TRUE(sfx::test::LinkFromLinux(outside, base + "L"));
    sfx::HeldChain chain(hold.get());
    EXPECT_FALSE(chain.Enter(base.c_str(), "L\\SUB\\", &failure));
    EXPECT_EQ(recorded(), levelFailed(base + "L"));
    EXPECT_EQ(GetFileAttributesA((outside + "\\SUB").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Windows refuses the rename of a held level; Wine lets Linux make it.
TEST_F(HeldChainTest, WineOnlyHeldLevelRenamedAndReplacedByALinkStillTakesTheFiles) {
    sfx::HeldChain chain(hold.get());
    ASSERT_TRUE(chain.Enter(base.c_str(), "A\\", &failure));
    ASSERT_TRUE(sfx::test::RenameFromLinux(base + "A", base + "A-aside"));
    ASSERT_TRUE(sfx::test::LinkFromLinux(outside, base + "A"));
    ASSERT_TRUE(MakeFile(chain, L"F.TXT", "f"));
    // The next chain keeps the held level, and its new level goes there too.
    ASSERT_TRUE(chain.Enter(base.c_str(), "A\\B\\", &failure));
    ASSERT_TRUE(MakeFile(chain, L"G.TXT", "g"));
    EXPECT_EQ(sfx::test::ReadText(base + "A-aside\\F.TXT"), "f");
    EXPECT_EQ(sfx::test::ReadText(base + "A-aside\\B\\G.TXT"), "g");
    EXPECT_EQ(GetFileAttributesA((outside + "\\F.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((outside + "\\B").c_str()), INVALID_FILE_ATTRIBUTES);
}

// What is there already under a file's name: a plain file is emptied and
// written, a read-only one stays as it was.
TEST_F(HeldChainTest, FileOfTheNameThereAlready) {
    ASSERT_TRUE(sfx::test::WriteText(base + "PLAIN.TXT", "old and longer"));
    ASSERT_TRUE(sfx::test::WriteText(base + "LOCKED.TXT", "locked"));
    ASSERT_TRUE(SetFileAttributesA((base + "LOCKED.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryA((base + "DIR.TXT").c_str(), nullptr));
    sfx::HeldChain chain(hold.get());
    ASSERT_TRUE(chain.Enter(base.c_str(), "", &failure));
    EXPECT_TRUE(MakeFile(chain, L"PLAIN.TXT", "new"));
    EXPECT_EQ(sfx::test::ReadText(base + "PLAIN.TXT"), "new");
    EXPECT_FALSE(MakeFile(chain, L"LOCKED.TXT", "x"));
    EXPECT_EQ(sfx::test::ReadText(base + "LOCKED.TXT"), "locked");
    EXPECT_FALSE(MakeFile(chain, L"DIR.TXT", "x"));
    SetFileAttributesA((base + "LOCKED.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HeldChainTest, TimesAndAttributesInOneCall) {
    sfx::HeldChain chain(hold.get());
    ASSERT_TRUE(chain.Enter(base.c_str(), "", &failure));
    sfx::FileHandle file = sfx::CreateFileIn(chain.Folder(), L"T.TXT", 5);
    ASSERT_TRUE(file.valid());
    ASSERT_TRUE(file.WriteExact("t", 1));
    FILETIME time;
    time.dwLowDateTime = 0x12345600;  // 2020-ish, a whole second
    time.dwHighDateTime = 0x01D5F000;
    ASSERT_TRUE(sfx::SetTimesAndAttributes(file.get(), time,
                                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(file.Close());
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA((base + "T.TXT").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &time), 0);
    EXPECT_EQ(sfx::test::ReadText(base + "T.TXT"), "t");
    SetFileAttributesA((base + "T.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
