// The stub's start-up as seen from outside: options, the silent log, and
// the configuration block checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

pack::InstallerSettings NoSettings() { return pack::InstallerSettings(); }

std::vector<pack::RecordSpec> SmallPayload() {
    return {FileRecord("A.TXT", "alpha\r\n"), FileRecord("SUB\\B.TXT", "beta\r\n")};
}

TEST(SilentLog, SoundInstallerLeavesAnEmptyLogBesideIt) {
    ScratchDir dir, temp("temp");
    WriteInstaller(dir / "inst.exe", NoSettings(), SmallPayload());
    const RunResult r = RunStub(dir / "inst.exe", {{"-s"}, temp.dirPath()});
    EXPECT_EQ(r.exitCode, 0u);
    ASSERT_TRUE(FileExists(dir / "SETUP.LOG"));
    EXPECT_EQ(ReadText(dir / "SETUP.LOG"), "");
}

TEST(SilentLog, UnpackedStubLogsMinusTwoExactly) {
    ScratchDir dir, temp("temp");
    WriteBytes(dir / "stub.exe", StubImage());
    const RunResult r = RunStub(dir / "stub.exe", {{"-s"}, temp.dirPath()});
    EXPECT_EQ(ReadText(dir / "SETUP.LOG"), "Extract mislukt: return van extract=-2\r\n");
    EXPECT_EQ(r.exitCode, 2u);
}

TEST(SilentLog, BlockProblemsAreLoggedWithTheirCodes) {
    struct Case {
        const char* what;
        void (*alter)(std::vector<uint8_t>*);
        const char* line;
        DWORD exitCode;
    };
    const Case cases[] = {
        {"no records",
         [](std::vector<uint8_t>* image) {
             ConfigBlock b = GetConfigBlock(*image);
             b.RecordCount = 0;
             b.TotalChunks = 0;
             SetConfigBlock(image, b);
         },
         "Extract mislukt: return van extract=-3", 3},
        {"negative record count",
         [](std::vector<uint8_t>* image) {
             ConfigBlock b = GetConfigBlock(*image);
             b.RecordCount = -1;
             SetConfigBlock(image, b);
         },
         "Extract mislukt: return van extract=-3", 3},
        {"no chunk total",
         [](std::vector<uint8_t>* image) {
             ConfigBlock b = GetConfigBlock(*image);
             b.TotalChunks = 0;
             SetConfigBlock(image, b);
         },
         "Extract mislukt: return van extract=-2", 2},
        {"version 5",
         [](std::vector<uint8_t>* image) {
             // The version field sits right behind the size field.
             const std::vector<uint8_t> marker = {0x94, 0x01, 0, 0, 6, 0, 0, 0};
             auto at = std::search(image->begin(), image->end(), marker.begin(), marker.end());
             ASSERT_NE(at, image->end());
             at[4] = 5;
         },
         "Extract mislukt: return van extract=-2", 2},
        {"resource missing",
         [](std::vector<uint8_t>* image) {
             // Rename the resource in the resource directory.
             const char16_t name[] = u"MYRESOURCE";
             const auto* bytes = reinterpret_cast<const uint8_t*>(name);
             auto at = std::search(image->begin(), image->end(), bytes, bytes + 20);
             ASSERT_NE(at, image->end());
             at[18] = 'F';
         },
         "Extract mislukt: return van extract=-1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir, temp("temp");
        std::vector<uint8_t> image = InstallerBytes(NoSettings(), SmallPayload());
        c.alter(&image);
        WriteBytes(dir / "inst.exe", image);
        const RunResult r = RunStub(dir / "inst.exe", {{"-s"}, temp.dirPath()});
        EXPECT_EQ(ReadText(dir / "SETUP.LOG"), LogLine(c.line));
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Nothing was extracted, and the empty working folder goes as well:
        // the clean-up stops at the same block check, but the folder's
        // removal does not depend on the block.
        EXPECT_EQ(ListTree(temp.dirPath()), std::vector<std::string>{});
    }
}

TEST(SilentLog, LogPlacesFromTheF2Option) {
    ScratchDir dir, temp("temp"), other("logs");
    WriteBytes(dir / "stub.exe", StubImage());
    const std::string line = LogLine("Extract mislukt: return van extract=-2");

    // A bare name goes beside the executable, whatever the current directory.
    RunStub(dir / "stub.exe", {{"-s", "-f2my.log"}, temp.dirPath(), {}, other.dirPath()});
    EXPECT_EQ(ReadText(dir / "my.log"), line);
    EXPECT_FALSE(FileExists(other / "my.log"));

    // -f2 before -s counts the same; a path is used as given.
    RunStub(dir / "stub.exe", {{"-f2" + (other / "sub.log"), "-s"}, temp.dirPath()});
    EXPECT_EQ(ReadText(other / "sub.log"), line);

    // A relative path with a backslash is taken from the current directory.
    CreateDirectoryA((other / "rel").c_str(), nullptr);
    RunStub(dir / "stub.exe", {{"-s", "-f2rel\\x.log"}, temp.dirPath(), {}, other.dirPath()});
    EXPECT_EQ(ReadText(other / "rel\\x.log"), line);

    // A lone backslash in front does not make a path: the name goes beside the stub.
    RunStub(dir / "stub.exe", {{"-s", "-f2\\lead.log"}, temp.dirPath()});
    EXPECT_EQ(ReadText(dir / "\\lead.log"), line);

    // -f2 alone: the default name.
    RunStub(dir / "stub.exe", {{"-s", "-f2"}, temp.dirPath()});
    EXPECT_EQ(ReadText(dir / "SETUP.LOG"), line);

    // A folder that does not exist: the run goes on, nothing is written.
    const RunResult r =
        RunStub(dir / "stub.exe", {{"-s", "-f2" + (other / "missing\\x.log")}, temp.dirPath()});
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_FALSE(DirExists(other / "missing"));
}

TEST(SilentLog, TooLongLogPathFallsBackToTheDefault) {
    ScratchDir dir, temp("temp");
    WriteBytes(dir / "stub.exe", StubImage());
    // 260 characters do not fit; the log is not written to a cut path.
    const std::string name(260, 'x');
    RunStub(dir / "stub.exe", {{"-s", "-f2" + name}, temp.dirPath()});
    EXPECT_EQ(ReadText(dir / "SETUP.LOG"), LogLine("Extract mislukt: return van extract=-2"));
    // A bare name that fits alone but not beside the executable's folder.
    const std::string longBare(259 - 5, 'y');
    DeleteFileA((dir / "SETUP.LOG").c_str());
    RunStub(dir / "stub.exe", {{"-s", "-f2" + longBare}, temp.dirPath()});
    EXPECT_EQ(ReadText(dir / "SETUP.LOG"), LogLine("Extract mislukt: return van extract=-2"));
}

TEST(SilentLog, SecondRunEmptiesTheLog) {
    ScratchDir dir, temp("temp");
    WriteBytes(dir / "stub.exe", StubImage());
    RunStub(dir / "stub.exe", {{"-s"}, temp.dirPath()});
    RunStub(dir / "stub.exe", {{"-s"}, temp.dirPath()});
    EXPECT_EQ(ReadText(dir / "SETUP.LOG"), LogLine("Extract mislukt: return van extract=-2"));

    WriteInstaller(dir / "stub.exe", NoSettings(), SmallPayload());
    RunStub(dir / "stub.exe", {{"-s"}, temp.dirPath()});
    EXPECT_EQ(ReadText(dir / "SETUP.LOG"), "");
}

TEST(SilentLog, NotSilentWritesNoLog) {
    ScratchDir dir, temp("temp");
    WriteInstaller(dir / "inst.exe", NoSettings(), SmallPayload());
    RunStub(dir / "inst.exe", {{"-f2x.log"}, temp.dirPath()});
    EXPECT_FALSE(FileExists(dir / "x.log"));
    EXPECT_FALSE(FileExists(dir / "SETUP.LOG"));
}

}  // namespace
}  // namespace sfx::test
