// An installer packed with an icon, version information and an execution
// level: what Windows reads of them, and that it still installs.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pack/cli/identity_options.h"
#include "pack/write/packer.h"
#include "support/icon_files.h"
#include "support/test_support.h"
#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

// The version functions, from version.dll (the test program links only the
// usual system libraries).
struct VersionApi {
    // Declared first because members are initialised in this order and the three lookups below
    // need the handle.
    HMODULE dll = LoadLibraryA("version.dll");
    decltype(&GetFileVersionInfoSizeA) size =
        reinterpret_cast<decltype(&GetFileVersionInfoSizeA)>(
            reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoSizeA")));
    decltype(&GetFileVersionInfoA) info = reinterpret_cast<decltype(&GetFileVersionInfoA)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoA")));
    decltype(&VerQueryValueA) query = reinterpret_cast<decltype(&VerQueryValueA)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "VerQueryValueA")));
    // The function pointers lead into the library, so they are good only as long as this object
    // lives.
    ~VersionApi() {
        if (dll != nullptr) FreeLibrary(dll);
    }
};

// A module loaded for its resources only.
struct DataModule {
    // Loaded as a data file, the installer is mapped without running any of its code, and the
    // handle serves resource lookups only.
    explicit DataModule(const std::string& path)
        : module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~DataModule() {
        if (module != nullptr) FreeLibrary(module);
    }
    // Returns a copy of the resource's raw bytes, and an empty string when it is not found. The
    // type comes first here, while FindResourceA takes the name first.
    std::string Resource(LPCSTR type, LPCSTR name) const {
        HRSRC found = FindResourceA(module, name, type);
        if (found == nullptr) return std::string();
        HGLOBAL loaded = LoadResource(module, found);
        const char* data = static_cast<const char*>(LockResource(loaded));
        return data == nullptr ? std::string() : std::string(data, SizeofResource(module, found));
    }
    HMODULE module;
};

// Packs a small installer with a full set of identity options and keeps its source folder, icon
// and separate TEMP folder in scratch directories. Each test calls Pack() once and then examines
// or runs exe(). The values set in Options() are the ones the tests expect back, so a change here
// needs the same change there.
struct IdentityFixture {
    ScratchDir dir{"identity"};
    ScratchDir temp{"temp"};
    std::vector<uint8_t> ico = test::MakeIcoFile(test::StandardTestIcon());
    // The version test expects this file name back as OriginalFilename.
    std::string exe() const { return dir / "setup-1.2.exe"; }

    pack::PackOptions Options() {
        // The icon goes to disk first, since the options carry only its path.
        WriteBytes(dir / "app.ico", ico);
        pack::IdentityOptions given;
        given.icon = dir / "app.ico";
        given.fileVersion = "1.2.3.4";
        given.productVersion = "1.2.0";
        given.company = "Korvane B.V.";
        given.description = "Korvane Demo Setup";
        given.copyright = "(c) 2026 Korvane";
        given.elevation = "highest-available";
        pack::PackOptions options;
        options.settings.setupCommand = "SETUP.EXE";
        std::string error;
        // EXPECT, because a function that returns a value cannot use ASSERT: after a failed parse
        // the options are still returned, with the failure recorded.
        EXPECT_TRUE(pack::ParseIdentityOptions(given, "Korvane Demo", exe(),
                                               &options.identity, &error))
            << error;
        return options;
    }

    void Pack() {
        MakeDirs(dir / "src");
        // The recorder fixture takes the name that setupCommand gives, so it is what the installer
        // starts.
        WriteBytes(dir / "src\\SETUP.EXE", ReadText(FixturePath("recorder")));
        // Four bytes, which the install test looks for as "DATA.TXT 4".
        WriteBytes(dir / "src\\DATA.TXT", std::string("data"));
        std::string error;
        // A failed ASSERT leaves only this function, and the calling test goes on to its own
        // checks.
        ASSERT_TRUE(pack::PackDirectory(StubPath(), dir / "src", Options(), exe(), &error)) << error;
    }
};

TEST(Identity, VersionInformationReadsBackThroughTheVersionApi) {
    IdentityFixture f;
    f.Pack();
    VersionApi api;
    ASSERT_NE(api.query, nullptr);
    DWORD handle = 0;
    const DWORD size = api.size(f.exe().c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(api.info(f.exe().c_str(), 0, size, block.data()));

    // The query calls hand out pointers into block and copy nothing, so block must outlive them
    // all.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(api.query(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half holds two 16-bit parts: 1.2 gives 0x00010002 and 3.4 gives 0x00030004.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
    // The product version has three parts, 1.2.0, and the fourth counts as zero, so the low half
    // is 0.
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);

    WORD* translation = nullptr;
    ASSERT_TRUE(api.query(block.data(), "\\VarFileInfo\\Translation",
                          reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes: one pair of 16-bit values, so exactly one language is present.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0413);  // the stub's language, Dutch
    EXPECT_EQ(translation[1], 1200);    // Unicode: version texts are UTF-16 under any --codepage

    const std::pair<const char*, const char*> strings[] = {
        {"CompanyName", "Korvane B.V."},   {"FileDescription", "Korvane Demo Setup"},
        {"FileVersion", "1.2.3.4"},        {"LegalCopyright", "(c) 2026 Korvane"},
        {"OriginalFilename", "setup-1.2.exe"}, {"ProductName", "Korvane Demo"},
        {"ProductVersion", "1.2.0"}};
    for (const auto& s : strings) {
        char key[64];
        // Language and code page are four hex digits each: 0x0413 and 1200 (0x04b0) give
        // "\StringFileInfo\041304b0\CompanyName". The longest key here has 41 characters, well
        // within the buffer.
        std::snprintf(key, sizeof(key), "\\StringFileInfo\\%04x%04x\\%s", translation[0],
                      translation[1], s.first);
        char* value = nullptr;
        ASSERT_TRUE(api.query(block.data(), key, reinterpret_cast<void**>(&value), &length)) << key;
        EXPECT_STREQ(value, s.second) << key;
    }
}

TEST(Identity, EveryImageOfTheIconLoads) {
    IdentityFixture f;
    f.Pack();
    DataModule m(f.exe());
    ASSERT_NE(m.module, nullptr);
    // The first icon group is the one Explorer shows: the stub's group 99.
    const std::string group = m.Resource(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(99));
    // The group is only a directory of sizes and ids; the pixels lie in separate resources of type
    // 3, fetched one by one below.
    ASSERT_FALSE(group.empty());
    const auto images = test::StandardTestIcon();
    std::vector<uint8_t> groupBytes(group.begin(), group.end());
    for (const auto& image : images) {
        // This picks the best match for the size, not necessarily an exact one, so the comparison
        // of bytes below is what proves that the right image came back.
        const int id = LookupIconIdFromDirectoryEx(groupBytes.data(), TRUE, image.size, image.size,
                                                   LR_DEFAULTCOLOR);
        ASSERT_NE(id, 0) << image.size;
        const std::string data = m.Resource(MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(id));
        // A PNG image must be stored as PNG and any other as a bitmap, byte for byte as the test
        // support builds them.
        const std::vector<uint8_t> expected =
            image.png ? test::SolidPng(image.size, image.bgra)
                      : test::SolidDib(image.size, image.bgra);
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected) << image.size;
        HICON icon = CreateIconFromResourceEx(
            reinterpret_cast<PBYTE>(const_cast<char*>(data.data())), static_cast<DWORD>(data.size()),
            TRUE, 0x00030000, image.size, image.size, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << image.size;
        if (icon != nullptr) DestroyIcon(icon);
        // The same image once more, now by the group's number, so that Windows itself goes from
        // directory to image.
        HANDLE loaded = LoadImageA(m.module, MAKEINTRESOURCEA(99), IMAGE_ICON, image.size,
                                   image.size, LR_DEFAULTCOLOR);
        EXPECT_NE(loaded, nullptr) << image.size;
        if (loaded != nullptr) DestroyIcon(static_cast<HICON>(loaded));
    }
    // The shell finds the icon in the file as Explorer does.
    HICON large = nullptr;
    HICON small = nullptr;
    // With index -1 the call extracts nothing and returns the number of icon groups.
    EXPECT_EQ(ExtractIconExA(f.exe().c_str(), -1, nullptr, nullptr, 0), 2u);  // groups 99, 103
    ExtractIconExA(f.exe().c_str(), 0, &large, &small, 1);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    if (large != nullptr) DestroyIcon(large);
    if (small != nullptr) DestroyIcon(small);
    // The box icon of the dialogs is still the stub's.
    EXPECT_FALSE(m.Resource(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(103)).empty());
    // And the manifest asks for the level given.
    EXPECT_NE(m.Resource(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1)).find("level=\"highestAvailable\""),
              std::string::npos);
}

TEST(Identity, TheInstallerStillInstallsAndStartsItsSetupProgram) {
    IdentityFixture f;
    f.Pack();
    RunOptions o;
    o.args = {"-s"};
    o.temp = f.temp.dirPath();
    o.cwd = f.dir.dirPath();
    // The recorder writes what it saw to the first path and ends with the second value, which must
    // come back as the installer's own exit code.
    o.env = {{"SFX_RECORDER_OUT", f.dir / "recorder.txt"}, {"SFX_RECORDER_EXIT", "7"}};
    const RunResult r = RunStub(f.exe(), o);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7u);
    const auto rec = ReadRecorderOutput(f.dir / "recorder.txt");
    EXPECT_NE(RecorderValue(rec, "cmdline").find("SETUP.EXE"), std::string::npos);
    bool sawData = false;
    // The recorder lists each file as name and size, so this shows that DATA.TXT was unpacked
    // whole, with its 4 bytes, when the setup program ran.
    for (const auto& line : rec) {
        if (line.second.find("DATA.TXT 4") != std::string::npos) sawData = true;
    }
    EXPECT_TRUE(sawData);
    EXPECT_TRUE(WorkDirsIn(f.temp.path()).empty());
}

}  // namespace
}  // namespace sfx::test
