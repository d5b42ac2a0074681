// Installers packed by the real sfxpack (the host build, run from the Linux
// side) with --compression lzma, run silently under wine64: the files byte
// for byte with their times and attributes, and damage met with the same
// outcomes as the record format's. The manual is large enough for the packer
// to cut the text stream in two pieces, which the stub reads as one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/stub_run.h"
#include "format/payload_record.h"
#include "format/solid_table.h"
#include "support/win/test_support_win.h"
#include "support/win/unix_side.h"

namespace sfx::test {
namespace {

// The host preset's sfxpack; the host preset is built before this one
// (tools/run-tests).
const char* const kHostSfxpack = SFX_SOURCE_DIR "/build/host/sfxpack";

// Runs the Linux sfxpack with args (Unix paths, no quotes in them) and
// waits for it, its output in dir; its exit code, or -1 when it did not
// finish in time.
int RunHostSfxpack(const ScratchDir& dir, const std::string& args, std::string* output) {
    const std::string rc = dir / "sfxpack.rc";
    const std::string log = dir / "sfxpack.log";
    DeleteFileA(rc.c_str());
    const std::string command = std::string("Z:\\bin\\sh -c \"") + kHostSfxpack + " " + args +
                                " >" + UnixPathOf(log) + " 2>&1; echo $? >" +
                                UnixPathOf(rc) + ".tmp; mv " + UnixPathOf(rc) + ".tmp " +
                                UnixPathOf(rc) + "\"";
    if (!RunUnix(command)) return -1;
    for (int i = 0; i < 6000; ++i) {  // two minutes: the machine may be loaded
        if (GetFileAttributesA(rc.c_str()) != INVALID_FILE_ATTRIBUTES) {
            *output = ReadText(log);
            return std::stoi(ReadText(rc));
        }
        Sleep(20);
    }
    return -1;
}

class SfxpackLzmaRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesA(UnixToNative(kHostSfxpack).c_str()), INVALID_FILE_ATTRIBUTES)
            << kHostSfxpack << " is missing: build the host preset first";
        // Real x86-64 code (the stub itself), twice: stored once.
        const std::string stub = ReadText(StubPath());
        files_ = {
            {"SETUP.EXE", stub},
            {"BIN/COPY.EXE", stub},
            {"DOC/README.TXT", ManualText(200000)},
            {"DOC/MANUAL.TXT", ManualText(2600000)},
            {"DOC/SUB/NOISE.BIN", NoiseBytes(70000, 5)},
            {"EMPTY.TXT", ""},
        };
        for (const auto& f : files_) WriteText(payload_ / f.first, f.second);
        std::string output;
        const int code = RunHostSfxpack(
            run_.dir, "pack -q --compression lzma --time 2020-02-29 --stub " +
                          UnixPathOf(StubPath()) + " -o " + UnixPathOf(run_.dir.path()) +
                          "/inst.exe " + UnixPathOf(payload_.path()),
            &output);
        ASSERT_EQ(code, 0) << output;
    }

    static std::string ManualText(size_t size) {
        static const char* const kWords[] = {"the", "installer", "extracts", "files", "into",
                                             "a", "folder", "and", "starts", "setup"};
        std::string s;
        for (uint32_t x = 1; s.size() < size; x = x * 1103515245u + 12345u) {
            s += kWords[(x >> 16) % 10];
            s += (x >> 27) == 0 ? "\r\n" : " ";
        }
        return s;
    }

    static std::string UnixToNative(const std::string& path) {
        std::string out = "Z:" + path;
        for (char& c : out) if (c == '/') c = '\\';
        return out;
    }

    StubRun run_{"lzma"};
    ScratchDir payload_{"payload"};
    std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(SfxpackLzmaRun, FilesByteForByteWithTimesAndAttributes) {
    const RunResult r = run_.Run();
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(run_.log(), "");
    EXPECT_EQ(ListTree(run_.work()),
              (std::vector<std::string>{"BIN\\", "BIN\\COPY.EXE", "DOC\\", "DOC\\MANUAL.TXT",
                                        "DOC\\README.TXT",
                                        "DOC\\SUB\\", "DOC\\SUB\\NOISE.BIN", "EMPTY.TXT",
                                        "SETUP.EXE"}));
    const FILETIME expected = DosToUtcFileTime(MakeDosDate(2020, 2, 29), MakeDosTime(0, 0, 0));
    for (const auto& f : files_) {
        std::string name = f.first;
        for (char& c : name) if (c == '/') c = '\\';
        EXPECT_TRUE(ReadText(run_.work() + name) == f.second) << name;
        FILETIME created, accessed, written;
        ASSERT_TRUE(GetFileTimes(run_.work() + name, &created, &accessed, &written)) << name;
        EXPECT_TRUE(SameTime(written, expected)) << name;
        EXPECT_TRUE(SameTime(created, expected)) << name;
        EXPECT_EQ(GetFileAttributesA((run_.work() + name).c_str()) & 0x27,
                  static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE))
            << name;
    }
}

// The record format's failures that a packed installer can meet: cut
// short, its table damaged, its streams damaged. Each fails as a record
// installer fails the same way, and a failed run leaves nothing.
TEST_F(SfxpackLzmaRun, DamageFailsAsInTheRecordFormat) {
    const std::vector<uint8_t> good = ReadBytes(run_.exe());
    const size_t payload = static_cast<size_t>(GetConfigBlock(good).PayloadOffset);
    ASSERT_EQ(std::string(good.begin() + payload, good.begin() + payload + 4), "SFXS");
    const size_t table = payload + kSolidHeadSize;
    const struct {
        const char* what;
        void (*alter)(std::vector<uint8_t>* image, size_t table);
        const char* log;
        DWORD exitCode;
    } cases[] = {
        {"file shorter than the expected size",
         [](std::vector<uint8_t>* image, size_t) { image->resize(image->size() - 1000); },
         "Dit bestand is niet het juiste formaat of is beschadigd en kan niet worden gebruikt.", 5},
        {"the table damaged",
         [](std::vector<uint8_t>* image, size_t table) { (*image)[table + 9] ^= 0x10; },
         "Extract mislukt: return van extract=-7", 7},
        {"the last stream's end damaged: the last file of it fails",
         [](std::vector<uint8_t>* image, size_t) { image->back() ^= 0x5A; },
         nullptr, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StubRun f{"damaged"};
        std::vector<uint8_t> image = good;
        c.alter(&image, table);
        WriteBytes(f.exe(), image);
        const RunResult r = f.Run();
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.log != nullptr) {
            EXPECT_EQ(f.log(), LogLine(c.log));
        } else {
            EXPECT_NE(f.log().find("De decompressie van "), std::string::npos) << f.log();
        }
        EXPECT_TRUE(WorkDirsIn(f.temp.dirPath()).empty());
    }
}

}  // namespace
}  // namespace sfx::test
