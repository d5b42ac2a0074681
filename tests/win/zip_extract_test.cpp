// ExtractMemberArchive on real files: the member file, its time and
// attributes, the progress messages and the message pumping.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/zip_extract.h"
#include "zip/zip_reader.h"
#include "support/win/test_support_win.h"
#include "ui/progress_window.h"

namespace sfx::test {
namespace {

// Only RecordingProc handles this message. It goes through the queue, so it is counted only once
// someone pumps messages on this thread.
constexpr UINT kPing = WM_APP + 7;

// What the stand-in progress window received.
struct Report {
    // Both parameters carry the same percentage, -1 when there is none to give;
    // ExpectProgressWellFormed checks that they agree.
    WPARAM wParam;
    LPARAM lParam;
};
// Globals, because a window procedure is a plain function without access to the fixture. They
// outlive each test, so SetUp resets them.
std::vector<Report> Reports;
int PingsPosted = 0;
int PingsHandled = 0;
bool PingsLagged = false;  // a report found two pings waiting

// Every report posts a ping. The reader drains the queue after every block
// and every member, so a report finds at most the ping of the report before
// (a member's last block and its end are reported without a block between),
// and none is left once the reader returns.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_EXTRACT_PROGRESS) {
        Reports.push_back({wParam, lParam});
        // This compares the counts before the report posts its own ping, so a difference of 1 is
        // the ping of the report before. With 5 posted and 3 handled, two reports passed without a
        // drain.
        if (PingsPosted - PingsHandled > 1) PingsLagged = true;
        // Posted rather than sent: SendMessageA would run the handler at once and the ping would
        // prove nothing about pumping.
        PostMessageA(window, kPing, 0, 0);
        ++PingsPosted;
        return 0;
    }
    if (message == kPing) {
        ++PingsHandled;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Wine on a Unix file system reports every file as FILE_ATTRIBUTE_ARCHIVE
// and keeps no creation time of its own.
bool UnderWine() {
    // ntdll.dll is loaded in every Windows process, so the handle needs no check; Wine's copy
    // exports this extra function.
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// The attributes a file set to these shows.
DWORD Shown(DWORD attributes) {
    // FILE_ATTRIBUTE_NORMAL is only valid alone, so it goes when the archive bit is added: under
    // Wine 0x80 shows as 0x20, and read-only 0x01 as 0x21.
    return UnderWine() ? (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_ARCHIVE : attributes;
}

// Names in a directory, without "." and "..".
std::vector<std::string> List(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    // A folder that cannot be listed gives the same empty result as an empty one.
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first entry, so it is handled before the next is
    // asked for.
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// ExtractMemberArchive is given no target folder and writes into the current directory, so each
// test runs inside its own work folder. The archive lies one level up, which keeps listings of the
// work folder down to what was extracted and lets a listing of the root reveal anything that
// escaped.
class ZipExtract : public testing::Test {
protected:
    void SetUp() override {
        work_ = root_ / "work";
        ASSERT_TRUE(CreateDirectoryA(work_.c_str(), nullptr));
        GetCurrentDirectoryA(MAX_PATH, saved_);
        ASSERT_TRUE(SetCurrentDirectoryA(work_.c_str()));

        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZipExtractTestWindow";
        // The class stays registered for the whole process, so from the second test on this call
        // fails and the earlier registration serves. The window is what gets checked.
        RegisterClassA(&wc);
        window_ = CreateWindowA("ZipExtractTestWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        Reports.clear();
        PingsPosted = PingsHandled = 0;
        PingsLagged = false;
    }

    void TearDown() override {
        DestroyWindow(window_);
        window_ = nullptr;
        // Windows does not remove a folder that is a process's current directory, so this has to
        // come before root_ is destroyed, which happens after TearDown.
        SetCurrentDirectoryA(saved_);
    }

    // Writes the archive beside the work directory and expands it there.
    int32_t Expand(const Bytes& archive) {
        // Each call overwrites the same archive, but files in the work folder and entries in
        // Reports pile up over several calls.
        const std::string path = root_.path() + "\\archive.zip";
        WriteBytes(path, ToString(archive));
        return ExtractMemberArchive(path.c_str(), CP_ACP, window_);
    }

    std::string Work(const std::string& name) const { return work_ + "\\" + name; }

    // Needs Reports to hold a single archive's run: the percentage may never fall from one entry
    // to the next, so a second run starting low after a first that ended at 100 would fail.
    void ExpectProgressWellFormed() const {
        for (size_t i = 0; i < Reports.size(); ++i) {
            const LPARAM percent = Reports[i].lParam;
            EXPECT_GE(percent, -1);
            EXPECT_LE(percent, 100);
            // For -1 the cast gives a WPARAM with all bits set.
            EXPECT_EQ(Reports[i].wParam, static_cast<WPARAM>(percent));
            if (i > 0) {
                EXPECT_GE(percent, Reports[i - 1].lParam);
            }
        }
        EXPECT_FALSE(PingsLagged) << "the queue was not drained while blocks were expanded";
        EXPECT_EQ(PingsHandled, PingsPosted) << "the queue was not drained after the last report";
    }

    ScratchDir root_{"zipx"};
    std::string work_;
    char saved_[MAX_PATH] = {};
    HWND window_ = nullptr;  // stands in for the progress window
};

TEST_F(ZipExtract, DeflatedMemberWithTimeAttributesAndProgress) {
    const std::string data = MixedData(200000);
    EXPECT_EQ(Expand(OneMember("Setup.exe", data)), 1);
    EXPECT_EQ(List(work_), std::vector<std::string>{"Setup.exe"});
    EXPECT_EQ(ReadText(Work("Setup.exe")), data);
    EXPECT_EQ(GetFileAttributesA(Work("Setup.exe").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));

    HANDLE h = CreateFileA(Work("Setup.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME created, accessed, written;
    GetFileTime(h, &created, &accessed, &written);
    CloseHandle(h);
    const FILETIME expected = DosToUtcFileTime(kTestDosDate, kTestDosTime);
    EXPECT_EQ(CompareFileTime(&written, &expected), 0);
    // Only the last-write time comes from the archive.
    if (!UnderWine()) {
        // The file was created just now, well after the archive's date; a creation time copied
        // from the archive would compare equal.
        EXPECT_GT(CompareFileTime(&created, &expected), 0);
    }

    // At least one report for each block's worth of half the data, which shows that reports arrive
    // during the expansion and not just at its end.
    ASSERT_GT(Reports.size(), 200000u / 2 / kZipBlockSize);
    EXPECT_EQ(Reports.back().lParam, 100);
    ExpectProgressWellFormed();
}

TEST_F(ZipExtract, StoredMember) {
    const std::string data = MixedData(10000);
    // The 0 is the zip method for stored data, so the bytes are copied without inflating.
    EXPECT_EQ(Expand(OneMember("readme.txt", data, 0)), 1);
    EXPECT_EQ(ReadText(Work("readme.txt")), data);
    EXPECT_EQ(Reports.back().lParam, 100);
    ExpectProgressWellFormed();
}

TEST_F(ZipExtract, Attributes) {
    struct Case {
        uint8_t byte;
        DWORD attributes;
    };
    // Only the bits 0x01, 0x02, 0x04 and 0x20 are taken over. 0xD8 has none of them and gives a
    // normal file; 0xF0 has just 0x20 and gives archive alone.
    const Case cases[] = {
        {0x20, FILE_ATTRIBUTE_ARCHIVE},
        {0x21, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {0x01, FILE_ATTRIBUTE_READONLY},
        {0x27, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
        {0x22, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {0x00, FILE_ATTRIBUTE_NORMAL},
        {0x10, FILE_ATTRIBUTE_NORMAL},  // the directory bit is not taken over
        {0xD8, FILE_ATTRIBUTE_NORMAL},
        {0xF0, FILE_ATTRIBUTE_ARCHIVE},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attribute byte 0x" << std::hex << int(c.byte));
        Member m;
        // A new name for each case, since some cases leave a read-only file behind and that cannot
        // be rewritten.
        m.name = "file" + std::to_string(n++) + ".txt";
        m.data = "inhoud";
        m.attributes = c.byte;
        EXPECT_EQ(Expand(BuildZip({m})), 1);
        EXPECT_EQ(GetFileAttributesA(Work(m.name).c_str()), Shown(c.attributes));
        EXPECT_EQ(ReadText(Work(m.name)), "inhoud");
    }
}

TEST_F(ZipExtract, TwoMembersAndAnEmptyDirectory) {
    Member a;
    a.name = "a.dll";
    a.data = MixedData(30000, 3);
    Member b;
    b.name = "b.txt";
    b.data = "tweede";
    b.method = 0;
    EXPECT_EQ(Expand(BuildZip({a, b})), 2);
    EXPECT_EQ(ReadText(Work("a.dll")), a.data);
    EXPECT_EQ(ReadText(Work("b.txt")), b.data);
    // The percentage covers the archive as a whole: it must not drop back when the second member
    // starts.
    ExpectProgressWellFormed();

    RemoveTree(work_);
    CreateDirectoryA(work_.c_str(), nullptr);
    // Without this the first archive's reports would still be there and the check for no reports
    // would fail.
    Reports.clear();
    EXPECT_EQ(Expand(BuildZip({})), 0);
    EXPECT_TRUE(List(work_).empty());
    EXPECT_TRUE(Reports.empty());
}

TEST_F(ZipExtract, RefusedMembersCreateNoFile) {
    struct Case {
        const char* what;
        size_t offset;  // from the central header
        uint16_t value;
    };
    const Case cases[] = {
        {"encrypted", kCenFlags, 1},
        {"method 12", kCenMethod, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l;
        Bytes archive = OneMember("setup.exe", "inhoud", 8, &l);
        // Only the central header is changed; the local header keeps the values OneMember wrote.
        Set16(archive, l.central[0] + c.offset, c.value);
        EXPECT_LT(Expand(archive), 0);
        EXPECT_FALSE(Exists(Work("setup.exe")));
    }
    // Names that would leave the directory: nothing written anywhere.
    for (const char* name : {"..\\boven.txt", "../boven.txt", "sub\\x.txt", "C:x.txt", "nul"}) {
        SCOPED_TRACE(name);
        // The code matters as much as the listings below: "nul" names a device and "C:x.txt" a
        // path relative to the current directory of drive C:, so a write to the device would show
        // in no listing.
        EXPECT_EQ(Expand(OneMember(name, "inhoud")), kZipUnsafeName);
        EXPECT_TRUE(List(work_).empty());
        EXPECT_EQ(List(root_.path()), (std::vector<std::string>{"archive.zip", "work"}));
    }
}

TEST_F(ZipExtract, CrcMismatchLeavesTheCompleteFileWithItsTime) {
    const std::string data = MixedData(20000);
    Layout l;
    Bytes archive = OneMember("setup.exe", data, 8, &l);
    // Flipping one bit guarantees a wrong checksum whatever the right one is, while the compressed
    // data stays intact.
    Set32(archive, l.central[0] + kCenCrc, Get32(archive, l.central[0] + kCenCrc) ^ 0x80);
    EXPECT_LT(Expand(archive), 0);
    EXPECT_EQ(ReadText(Work("setup.exe")), data);
    HANDLE h = CreateFileA(Work("setup.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME written;
    GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    const FILETIME expected = DosToUtcFileTime(kTestDosDate, kTestDosTime);
    EXPECT_EQ(CompareFileTime(&written, &expected), 0);
    // A final 100 says that all data was processed, not that the member succeeded; only the return
    // value tells that.
    EXPECT_EQ(Reports.back().lParam, 100);
}

TEST_F(ZipExtract, ExistingFiles) {
    // A writable file is truncated and rewritten.
    WriteBytes(Work("setup.exe"), std::string(50000, 'o'));
    // The new content is 5 bytes against 50000 old ones, so without truncation 49995 old bytes
    // would follow it.
    EXPECT_EQ(Expand(OneMember("setup.exe", "nieuw")), 1);
    EXPECT_EQ(ReadText(Work("setup.exe")), "nieuw");

    // A read-only one fails the member and stays as it was.
    WriteBytes(Work("vast.txt"), "oud");
    SetFileAttributesA(Work("vast.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Expand(OneMember("vast.txt", "nieuw")), kZipCreateFailed);
    EXPECT_EQ(ReadText(Work("vast.txt")), "oud");
    EXPECT_EQ(GetFileAttributesA(Work("vast.txt").c_str()), Shown(FILE_ATTRIBUTE_READONLY));
}

TEST_F(ZipExtract, EmptyMemberGetsOneReportOfMinusOne) {
    Layout l;
    Bytes archive = OneMember("leeg.txt", "", 8, &l);
    // Deflating nothing still yields a few bytes, so the size is set to 0 by hand. With no total
    // to divide by, the single report carries -1.
    Set32(archive, l.central[0] + kCenCompSize, 0);  // no data at all
    EXPECT_EQ(Expand(archive), 1);
    EXPECT_TRUE(Exists(Work("leeg.txt")));
    EXPECT_EQ(ReadText(Work("leeg.txt")), "");
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].wParam, ~static_cast<WPARAM>(0));
    EXPECT_EQ(Reports[0].lParam, -1);
    ExpectProgressWellFormed();
}

TEST_F(ZipExtract, MissingOrUnusablePathsSendNoReport) {
    EXPECT_LT(ExtractMemberArchive((root_.path() + "\\ontbreekt.zip").c_str(), CP_ACP, window_), 0);
    // A name of 300 characters is over MAX_PATH, so this covers a path that is too long rather
    // than just absent.
    EXPECT_LT(ExtractMemberArchive((root_.path() + "\\" + std::string(300, 'a') + ".zip").c_str(),
                                   CP_ACP, window_), 0);
    EXPECT_LT(ExtractMemberArchive(work_.c_str(), CP_ACP, window_), 0);  // a directory
    EXPECT_TRUE(Reports.empty());
    EXPECT_TRUE(List(work_).empty());
}

TEST_F(ZipExtract, PeerWrittenArchives) {
    for (const PeerArchive& peer : PeerArchives()) {
        SCOPED_TRACE(peer.archive);
        // The previous archive ended at 100, and the first lower percentage of this one would
        // count as a fall.
        Reports.clear();
        EXPECT_EQ(ExtractMemberArchive(PeerArchivePath(peer).c_str(), CP_ACP, window_), 1);
        EXPECT_EQ(ReadText(Work(peer.member)), PeerMemberContent(peer));
        ASSERT_FALSE(Reports.empty());
        EXPECT_EQ(Reports.back().lParam, 100);
        ExpectProgressWellFormed();
    }
}

// The malformed archives of another project's regression data, each in a
// directory of its own: a result for each, and nothing written anywhere but
// plain files in that directory.
TEST_F(ZipExtract, MalformedCorpusWritesOnlyIntoTheCurrentDirectory) {
    const std::string corpus = SourcePath("../shared/zip-corpus/libzip");
    if (GetFileAttributesA(corpus.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no corpus at " << corpus;
    std::vector<std::string> archives;
    for (const std::string& name : List(corpus)) {
        // The length test keeps size() - 4 from wrapping round on short names, and also leaves out
        // a file called just ".zip".
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) archives.push_back(name);
    }
    // Guards against a pass that checked nothing because the listing came back empty or short.
    EXPECT_GT(archives.size(), 100u);
    int n = 0;
    for (const std::string& name : archives) {
        SCOPED_TRACE(name);
        const std::string dir = work_ + "\\" + std::to_string(n++);
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
        ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
        const int32_t result = ExtractMemberArchive((corpus + "/" + name).c_str(), CP_ACP, window_);
        const std::vector<std::string> written = List(dir);
        // No particular result is expected for a given archive. A positive count must have left a
        // file, but a failure may leave one too, as a checksum mismatch does.
        if (result > 0) {
            EXPECT_FALSE(written.empty());
        }
        for (const std::string& file : written) {
            const DWORD attributes = GetFileAttributesA((dir + "\\" + file).c_str());
            // INVALID_FILE_ATTRIBUTES has every bit set, so an entry whose attributes cannot be
            // read fails here as well.
            EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << file;
        }
    }
    SetCurrentDirectoryA(work_.c_str());
    // The archives are read straight from the corpus, not through Expand, so no archive.zip
    // belongs here.
    EXPECT_EQ(List(root_.path()), std::vector<std::string>{"work"});
    // One numbered folder for each archive; a file that climbed out of its folder would raise the
    // count.
    EXPECT_EQ(List(work_).size(), archives.size());
}

}  // namespace
}  // namespace sfx::test
