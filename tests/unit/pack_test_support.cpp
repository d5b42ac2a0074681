/*
 * Makes the inputs of the packer's tests and moves them to and from disk. BuildInstaller passes
 * the image from MakeFakeStub to AssembleInstaller and then searches the finished bytes for the
 * configuration block; the records it takes can come from MakeRecord. Paths travel as UTF-8
 * strings and become fs::path only inside the helpers. Generated content depends on size and seed
 * alone, so a failing case repeats exactly.
 */
#include "pack_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "format/le32.h"
#include "format/payload_record.h"
#include "pack/host.h"
#include "pack/pe_resource.h"
#include "pack/zip_writer.h"

namespace fs = std::filesystem;

namespace sfx::pack::testing {

std::vector<uint8_t> MakeFakeStub() {
    constexpr size_t kRaw = 0x200;
    constexpr uint32_t kRva = 0x1000;
    // Headers fill the first 0x200 bytes and the section the next 0x400, 1536 in all. The zero
    // fill also supplies the configuration block and the header fields not set below.
    std::vector<uint8_t> image(kRaw + 0x400, 0);
    uint8_t* p = image.data();
    p[0] = 'M';
    p[1] = 'Z';
    WriteLE32(p + 0x3C, 0x40);
    std::memcpy(p + 0x40, "PE\0\0", 4);
    uint8_t* coff = p + 0x44;
    WriteLE16(coff + 0, 0x8664);   // x86-64
    WriteLE16(coff + 2, 1);        // one section
    WriteLE16(coff + 16, 240);     // optional header size
    WriteLE16(coff + 18, 0x0022);  // executable, large address aware
    uint8_t* opt = coff + 20;
    WriteLE16(opt + 0, 0x20B);     // PE32+
    WriteLE32(opt + 108, 16);      // data directories
    // In PE32+ the data directories start at 112 with 8 bytes each, so entry 2, the resources, is
    // at 128.
    WriteLE32(opt + 128, kRva);    // resource directory
    // The section's used size: the block starts at 128 and is 422 long, 128 + 422 = 550.
    WriteLE32(opt + 132, 550);
    uint8_t* section = opt + 240;
    std::memcpy(section, ".rsrc", 5);
    WriteLE32(section + 8, 550);   // virtual size
    WriteLE32(section + 12, kRva);
    WriteLE32(section + 16, 0x400);
    WriteLE32(section + 20, kRaw);
    WriteLE32(section + 36, 0x40000040);

    uint8_t* rsrc = p + kRaw;
    WriteLE16(rsrc + 14, 1);  // root: one id entry
    WriteLE32(rsrc + 16, 1024);
    // The high bit marks a subdirectory, and offsets count from the section's start. 24 is a
    // 16-byte directory header plus one 8-byte entry.
    WriteLE32(rsrc + 20, 0x80000000u | 24);
    WriteLE16(rsrc + 24 + 12, 1);  // type directory: one named entry
    WriteLE32(rsrc + 24 + 16, 0x80000000u | 104);
    WriteLE32(rsrc + 24 + 20, 0x80000000u | 64);
    WriteLE16(rsrc + 64 + 14, 1);  // name directory: one language
    WriteLE32(rsrc + 64 + 16, 1043);
    WriteLE32(rsrc + 64 + 20, 88);
    // Unlike the directory offsets, this one is an RVA: 0x1000 + 128 = 0x1080, which lies at file
    // offset 0x280.
    WriteLE32(rsrc + 88, kRva + 128);  // data entry
    WriteLE32(rsrc + 92, 422);
    const char name[] = "MYRESOURCE";
    // Resource names are UTF-16 with a length in front and no terminator: 2 + 20 bytes from 104
    // end at 126, just before the block at 128.
    WriteLE16(rsrc + 104, 10);
    for (int i = 0; i < 10; ++i) WriteLE16(rsrc + 106 + 2 * i, static_cast<uint16_t>(name[i]));
    return image;
}

TempDir::TempDir() {
    // Keeps two folders of one process apart even if the clock gives both the same stamp.
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path base = fs::temp_directory_path() /
                          ("sfxpack-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(base);
    path_ = base.u8string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload drops a failure, such as a file still held open; throwing from a
    // destructor would end the whole test program.
    fs::remove_all(fs::u8path(path_), ec);
}

std::string TempDir::operator/(const std::string& relative) const {
    return (fs::u8path(path_) / fs::u8path(relative)).lexically_normal().u8string();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const fs::path p = fs::u8path(path);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // ASSERT leaves only this helper, which must return void for it; the calling test runs on with
    // the failure recorded.
    ASSERT_TRUE(out.good()) << path;
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that can't be opened gives an empty vector, just as an empty file does; Exists tells them
// apart.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status doesn't follow links, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(fs::u8path(path), ec));
}

int64_t ModificationTime(const std::string& path) {
    int64_t unixTime = -1;
    return sfx::pack::ModificationTime(path, &unixTime) ? unixTime : -1;
}

std::vector<uint8_t> TextContent(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ",
                                         "zeta ", "eta ", "theta\n"};
    std::vector<uint8_t> out;
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        // The low bits of this generator repeat quickly, the lowest three every 8 steps, so the
        // word is picked from bits 16 to 18.
        const char* w = kWords[(x >> 16) % 8];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    // The last word may run past size and is cut here.
    out.resize(size);
    return out;
}

std::vector<uint8_t> RandomContent(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    // Xorshift never leaves zero; adding 1 gives seed 0 a nonzero start.
    uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

BuiltInstaller BuildInstaller(const InstallerSettings& settings,
                              const std::vector<RecordSpec>& records) {
    BuiltInstaller built;
    std::string error;
    // EXPECT rather than ASSERT, because the function returns a value; after a failure the caller
    // still receives the result.
    EXPECT_TRUE(AssembleInstaller(MakeFakeStub(), settings, records, &built.bytes, &error)) << error;
    ResourceLocation location;
    EXPECT_TRUE(FindConfigResource(built.bytes.data(), built.bytes.size(), &location, &error));
    built.blockOffset = location.fileOffset;
    return built;
}

RecordSpec MakeRecord(const std::string& name, const std::vector<uint8_t>& content) {
    RecordSpec r;
    r.name = name;
    // A fixed stamp keeps the record independent of the clock, and the same pair goes into the
    // record and its archive.
    const uint16_t date = MakeDosDate(2024, 5, 17);
    const uint16_t time = MakeDosTime(13, 45, 30);
    r.dosDateTime = MakeRecordDosDateTime(date, time);
    const size_t slash = name.rfind('\\');
    // The archive member carries only the file name: "SUB\A.TXT" is packed as "A.TXT", while the
    // record keeps the full name.
    const std::string member = slash == std::string::npos ? name : name.substr(slash + 1);
    r.archive = MakeMemberArchive(member, content.data(), content.size(), date, time, ArchiveOptions());
    return r;
}

}  // namespace sfx::pack::testing
