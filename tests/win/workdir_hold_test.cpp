// The working folder is held open from its creation to its removal, and its
// path is checked against the held folder before each use. Wine refuses a
// rename of the held folder made from Windows, as NTFS does; renames from
// Linux, and of a folder above it (which NTFS refuses and Wine does not),
// replay what the check must catch.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "workarea/workdir_hold.h"
#include "support/test_support.h"
#include "support/win/test_support_win.h"

namespace {

using sfx::test::ScratchDir;

TEST(WorkDirHold, HeldFolderCannotBeRenamedButStaysUsable) {
    ScratchDir dir;
    const std::string work = dir / "~EXB0000";
    ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
    sfx::FileHandle hold = sfx::HoldWorkDir((work + "\\").c_str());
    ASSERT_TRUE(hold.valid());
    EXPECT_TRUE(sfx::WorkDirIsHeld(hold, (work + "\\").c_str()));
    EXPECT_TRUE(sfx::WorkDirIsHeld(hold, work.c_str()));
    EXPECT_FALSE(MoveFileA(work.c_str(), (work + "-aside").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(RemoveDirectoryA(work.c_str()));
    // The stub's extraction and the setup program use it as before.
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof(saved), saved);
    EXPECT_TRUE(SetCurrentDirectoryA(work.c_str()));
    SetCurrentDirectoryA(saved);
    EXPECT_TRUE(sfx::test::WriteText(work + "\\file.txt", "x"));
    EXPECT_TRUE(DeleteFileA((work + "\\file.txt").c_str()));
    // Removed through the check once the hold ends.
    EXPECT_TRUE(sfx::RemoveHeldWorkDir(hold, (work + "\\").c_str()));
    EXPECT_FALSE(hold.valid());
    EXPECT_EQ(GetFileAttributesA(work.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Each way the path can come to name something else: the check says so, and
// the removal leaves what the path now names alone.
TEST(WorkDirHold, PathThatNamesSomethingElseIsNotTheHeldFolder) {
    enum class Swap { RenamedAndRemade, RenamedAndLinked, ParentRenamedAndRemade };
    for (Swap swap : {Swap::RenamedAndRemade, Swap::RenamedAndLinked,
                      Swap::ParentRenamedAndRemade}) {
        SCOPED_TRACE(static_cast<int>(swap));
        ScratchDir dir;
        const std::string parent = dir / "temp";
        const std::string work = parent + "\\~EXB0000";
        const std::string victim = dir / "victim";
        ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
        sfx::FileHandle hold = sfx::HoldWorkDir(work.c_str());
        ASSERT_TRUE(hold.valid());
        EXPECT_TRUE(sfx::WorkDirIsHeld(hold, work.c_str()));
        const std::string workUnix = sfx::test::UnixPathOf(work);
        switch (swap) {
            case Swap::RenamedAndRemade:
                ASSERT_TRUE(sfx::test::RenameFromLinux(work, work + "-aside"));
                ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
                break;
            case Swap::RenamedAndLinked:
                ASSERT_TRUE(sfx::test::RenameFromLinux(work, work + "-aside"));
                ASSERT_TRUE(sfx::test::LinkFromLinux(victim, work));
                break;
            case Swap::ParentRenamedAndRemade:
                ASSERT_TRUE(MoveFileA(parent.c_str(), (parent + "-aside").c_str()) ||
                            sfx::test::RenameFromLinux(parent, parent + "-aside"));
                ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
                ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
                break;
        }
        EXPECT_FALSE(sfx::WorkDirIsHeld(hold, work.c_str()));
        EXPECT_TRUE(sfx::RemoveHeldWorkDir(hold, work.c_str()));
        EXPECT_FALSE(hold.valid());
        EXPECT_NE(GetFileAttributesA(work.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(GetFileAttributesA(victim.c_str()), INVALID_FILE_ATTRIBUTES);
        if (swap == Swap::RenamedAndLinked) {
            sfx::test::RunUnix("Z:\\bin\\rm " + workUnix);
            const DWORD start = GetTickCount();
            while (GetFileAttributesA(work.c_str()) != INVALID_FILE_ATTRIBUTES &&
                   GetTickCount() - start < 10000) {
                Sleep(20);
            }
        }
    }
}

// A folder that is not empty yet (a file of the setup program still in use)
// stays, and stays held for a later attempt, which removes it.
TEST(WorkDirHold, FolderThatIsNotEmptyStaysHeld) {
    ScratchDir dir;
    const std::string work = dir / "~EXB0000";
    ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
    ASSERT_TRUE(sfx::test::WriteText(work + "\\left.txt", "by the setup program"));
    sfx::FileHandle hold = sfx::HoldWorkDir(work.c_str());
    EXPECT_FALSE(sfx::RemoveHeldWorkDir(hold, work.c_str()));
    EXPECT_EQ(sfx::test::ReadText(work + "\\left.txt"), "by the setup program");
    EXPECT_TRUE(sfx::WorkDirIsHeld(hold, work.c_str()));
    EXPECT_FALSE(MoveFileA(work.c_str(), (work + "-aside").c_str()));
    ASSERT_TRUE(DeleteFileA((work + "\\left.txt").c_str()));
    EXPECT_TRUE(sfx::RemoveHeldWorkDir(hold, work.c_str()));
    EXPECT_FALSE(hold.valid());
    EXPECT_EQ(GetFileAttributesA(work.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
