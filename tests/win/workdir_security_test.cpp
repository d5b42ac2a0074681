// The working directory's access list, read by the system's own SDDL writer,
// and the first base of a run as SYSTEM. Wine turns an access list into Unix
// mode bits and does not keep users apart, so what it can show is the
// descriptor the directory is made with and that the run still works; the
// SYSTEM case goes through the seam (WineCannotShow).
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "workarea/workdir.h"
#include "workarea/workdir_access.h"
#include "support/test_support.h"
#include "support/win/test_support_win.h"

namespace {

using sfx::test::EnvVar;
using sfx::test::ScratchDir;

TEST(WorkDirSecurity, SystemReadsTheDescriptorAsTheClosedList) {
    auto* descriptor = const_cast<uint8_t*>(sfx::kWorkDirDescriptor);
    ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
    EXPECT_EQ(GetSecurityDescriptorLength(descriptor), sfx::kWorkDirDescriptorSize);
    char* sddl = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr));
    EXPECT_STREQ(sddl, "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)");
    LocalFree(sddl);
}

TEST(WorkDirSecurity, WorkDirIsMadeAndUsable) {
    ScratchDir scratch;
    char workDir[sfx::kWorkDirSize];
    ASSERT_TRUE(sfx::TryWorkDirBase(scratch.path().c_str(), workDir, 0));
    // The creator can still make files and folders inside.
    const std::string file = std::string(workDir) + "f.txt";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(CreateDirectoryA((std::string(workDir) + "sub").c_str(), nullptr));
    RemoveDirectoryA((std::string(workDir) + "sub").c_str());
    DeleteFileA(file.c_str());
    EXPECT_TRUE(RemoveDirectoryA(workDir));
}

// What the directory-creating call was given.
std::string madePath;
std::string passedDescriptor;
BOOL passedInherit = TRUE;
BOOL WINAPI RecordingCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    madePath = path;
    passedDescriptor.clear();
    if (security != nullptr && security->nLength == sizeof(*security)) {
        const auto* bytes = static_cast<const char*>(security->lpSecurityDescriptor);
        passedDescriptor.assign(bytes, GetSecurityDescriptorLength(security->lpSecurityDescriptor));
        passedInherit = security->bInheritHandle;
    }
    return CreateDirectoryA(path, security);
}
UINT FixedDrive(const char*) { return DRIVE_FIXED; }
uint64_t PlentyFree(const char*) { return ~0ull; }

TEST(WorkDirSecurityWineCannotShow, DirectoryIsMadeWithTheClosedList) {
    ScratchDir scratch;
    const sfx::DriveQueries recording = {FixedDrive, PlentyFree, nullptr,
                                         RecordingCreateDirectory};
    char workDir[sfx::kWorkDirSize];
    ASSERT_TRUE(sfx::TryWorkDirBase(scratch.path().c_str(), workDir, 0, recording));
    EXPECT_EQ(madePath + "\\", workDir);
    EXPECT_EQ(passedDescriptor,
              std::string(reinterpret_cast<const char*>(sfx::kWorkDirDescriptor),
                          sfx::kWorkDirDescriptorSize));
    EXPECT_FALSE(passedInherit);
    EXPECT_TRUE(RemoveDirectoryA(workDir));
}

// The system's own temporary folder, as a SYSTEM run would be given it.
std::string systemTempAnswer;
void FakeSystemTemp(char* out, DWORD size) { lstrcpynA(out, systemTempAnswer.c_str(), size); }
const sfx::DriveQueries kSystemRun = {FixedDrive, PlentyFree, FakeSystemTemp};

TEST(WorkDirSecurityWineCannotShow, SystemRunTakesTheSystemTempFirst) {
    ScratchDir systemTemp;
    ScratchDir temp;
    EnvVar env("TEMP", temp.path().c_str());
    struct Case {
        const char* what;
        std::string answer;
        std::string expectedBase;
    };
    const Case cases[] = {
        {"SYSTEM with GetTempPath2A", systemTemp.path() + "\\", systemTemp.path()},
        {"not SYSTEM, or no GetTempPath2A", "", temp.path()},
        // A system folder that cannot be used leaves TEMP as the next base.
        {"unusable system folder", systemTemp.path() + "\\missing\\", temp.path()},
    };
    for (const Case& c : cases) {
        systemTempAnswer = c.answer;
        char workDir[sfx::kWorkDirSize];
        ASSERT_TRUE(sfx::ChooseWorkDirWith(workDir, kSystemRun)) << c.what;
        std::string made = workDir;
        std::string expected = c.expectedBase + "\\";
        CharUpperA(&expected[0]);
        EXPECT_EQ(made.substr(0, expected.size()), expected) << c.what;
        EXPECT_TRUE(RemoveDirectoryA(workDir)) << c.what;
    }
}

}  // namespace
