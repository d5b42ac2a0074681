// Links inside the working directory are never followed. Wine 8 shows a Unix
// link to a folder as a reparse point (the end-to-end tests plant one) but a
// link to a file as the file itself, and nobody can plant a link before the
// extraction of a closed working directory; so the chain's link test is put
// in through the seam here (WineCannotShow). The silent log's hard-link
// refusal runs for real.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "res/resource_ids.h"
#include "win32/messages.h"
#include "win32/win_handle.h"
#include "workarea/dir_chain.h"
#include "support/test_support.h"
#include "support/win/test_support_win.h"

namespace {

using sfx::test::ScratchDir;

// The level paths that the fake link test calls links.
std::set<std::string> links;
std::set<std::string> asked;
bool FakeIsLink(const char* path) {
    asked.insert(path);
    return links.count(path) != 0;
}

TEST(LinkGuardWineCannotShow, ChainHasLinkTable) {
    struct Case {
        const char* chain;
        std::set<std::string> links;
        bool expected;
    };
    const Case cases[] = {
        {"", {}, false},
        {"a\\b\\", {}, false},
        {"a\\b\\", {"W\\a"}, true},
        {"a\\b\\", {"W\\a\\b"}, true},
        // The base itself counts: everything below a base that is a link is
        // elsewhere.
        {"a\\", {"W"}, true},
        {"", {"W"}, true},
        // Only whole levels are asked about.
        {"ab\\c\\", {"W\\a"}, false},
    };
    for (const Case& c : cases) {
        links = c.links;
        EXPECT_EQ(sfx::ChainHasLink("W\\", c.chain, FakeIsLink), c.expected) << c.chain;
    }
    // A chain too long to join counts as a link: nothing is done through it.
    const std::string longChain(MAX_PATH, 'x');
    EXPECT_TRUE(sfx::ChainHasLink("W\\", longChain.c_str(), FakeIsLink));
}

BOOL WINAPI AlreadyThere(LPCSTR, LPSECURITY_ATTRIBUTES) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
}

TEST(LinkGuardWineCannotShow, ExistingLevelThatIsALinkFailsTheChain) {
    ScratchDir dir;
    const std::string base = dir.path() + "\\";
    links = {base + "a\\b"};
    asked.clear();
    sfx::Failure failure;
    EXPECT_FALSE(sfx::CreateDirChainWith(base.c_str(), "a\\b\\c\\", AlreadyThere, &failure,
                                         FakeIsLink));
    EXPECT_EQ(failure.MessageId, IDS_CANNOT_CREATE_DIR);
    EXPECT_EQ(std::string(failure.Path), base + "a\\b");
    // The level below the link was never looked at, let alone made.
    EXPECT_EQ(asked.count(base + "a\\b\\c"), 0u);
}

TEST(LinkGuardWineCannotShow, NewlyMadeLevelsAreNotAskedAbout) {
    ScratchDir dir;
    const std::string base = dir.path() + "\\";
    links.clear();
    asked.clear();
    sfx::Failure failure;
    EXPECT_TRUE(sfx::CreateDirChainWith(base.c_str(), "n\\m\\", CreateDirectoryA, &failure,
                                        FakeIsLink));
    EXPECT_TRUE(asked.empty());
}

// A silent run's log start and one message, as the stub writes them.
void LogOneLine(const std::string& log) {
    char logPath[MAX_PATH];
    char refused[MAX_PATH];
    lstrcpynA(logPath, log.c_str(), sizeof(logPath));
    const sfx::FileHandle file(
        sfx::InitSilentLog(GetModuleHandleA(nullptr), logPath, sizeof(logPath), refused));
    sfx::MessageSink sink;
    sink.Instance = GetModuleHandleA(nullptr);
    sink.SilentMode = true;
    sink.LogFile = file.get();
    sfx::ReportMessage(sink, nullptr, "a line", "caption", MB_OK);
}

// The silent log is not written through a second name of a file elsewhere.
TEST(SilentLogLinks, HardLinkedLogIsNeitherEmptiedNorWritten) {
    ScratchDir dir;
    const std::string target = dir / "protected.txt";
    const std::string log = dir / "SETUP.LOG";
    ASSERT_TRUE(sfx::test::WriteText(target, "keep"));
    ASSERT_TRUE(CreateHardLinkA(log.c_str(), target.c_str(), nullptr));
    LogOneLine(log);
    EXPECT_EQ(sfx::test::ReadText(target), "keep");
}

// A log file of its own is still emptied at the start and written.
TEST(SilentLogLinks, OwnLogIsEmptiedAndWritten) {
    ScratchDir dir;
    const std::string log = dir / "own.log";
    ASSERT_TRUE(sfx::test::WriteText(log, "old content"));
    LogOneLine(log);
    EXPECT_EQ(sfx::test::ReadText(log), "a line\r\n");
}

}  // namespace
