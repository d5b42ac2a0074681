// The packer's reading path on installers that anyone may have made: the
// input is a configuration block (its first 404 bytes, text fields stored
// scrambled as in the file) followed by a payload. The harness splices the
// block into a fixed small stub image (a minimal PE whose resource section
// carries the MYRESOURCE resource), puts the payload behind it, and runs
// list, verify and extract over the file; extract writes into a scratch
// folder that is emptied for each input. BlockSize, FormatVersion and
// PayloadOffset are set to what the stub reads, so that the fuzzer's effort
// goes into the records. Besides crashes and sanitizer findings, it stops
// when verify calls an installer sound that list cannot read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "format/config_block.h"
#include "format/le32.h"
#include "fuzz/fuzz_check.h"
#include "pack/extract.h"
#include "pack/listing.h"
#include "pack/verify.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSectionRaw = 0x200;        // file offset of the resource section
constexpr uint32_t kSectionRva = 0x1000;
constexpr size_t kResourceData = kSectionRaw + 128;  // the 422-byte resource

// A PE32+ image of headers and one resource section: type 1024, name
// MYRESOURCE, one language, the data at kResourceData.
std::vector<uint8_t> MakeStubImage() {
    std::vector<uint8_t> image(kSectionRaw + 0x400, 0);
    uint8_t* p = image.data();
    p[0] = 'M';
    p[1] = 'Z';
    sfx::WriteLE32(p + 0x3C, 0x40);
    std::memcpy(p + 0x40, "PE\0\0", 4);
    uint8_t* coff = p + 0x44;
    sfx::WriteLE16(coff + 0, 0x8664);   // x86-64
    sfx::WriteLE16(coff + 2, 1);        // one section
    sfx::WriteLE16(coff + 16, 240);     // optional header size
    sfx::WriteLE16(coff + 18, 0x0022);  // executable, large address aware
    uint8_t* opt = coff + 20;
    sfx::WriteLE16(opt + 0, 0x20B);     // PE32+
    sfx::WriteLE32(opt + 108, 16);      // data directories
    sfx::WriteLE32(opt + 128, kSectionRva);
    sfx::WriteLE32(opt + 132, 550);
    uint8_t* section = opt + 240;
    std::memcpy(section, ".rsrc", 5);
    sfx::WriteLE32(section + 8, 550);
    sfx::WriteLE32(section + 12, kSectionRva);
    sfx::WriteLE32(section + 16, 0x400);
    sfx::WriteLE32(section + 20, kSectionRaw);
    sfx::WriteLE32(section + 36, 0x40000040);

    uint8_t* rsrc = p + kSectionRaw;
    sfx::WriteLE16(rsrc + 14, 1);  // root: one id entry
    sfx::WriteLE32(rsrc + 16, sfx::kConfigResourceType);
    sfx::WriteLE32(rsrc + 20, 0x80000000u | 24);
    sfx::WriteLE16(rsrc + 24 + 12, 1);  // type directory: one named entry
    sfx::WriteLE32(rsrc + 24 + 16, 0x80000000u | 104);
    sfx::WriteLE32(rsrc + 24 + 20, 0x80000000u | 64);
    sfx::WriteLE16(rsrc + 64 + 14, 1);  // name directory: one language
    sfx::WriteLE32(rsrc + 64 + 16, 1033);
    sfx::WriteLE32(rsrc + 64 + 20, 88);
    sfx::WriteLE32(rsrc + 88, kSectionRva + 128);  // data entry
    sfx::WriteLE32(rsrc + 92, static_cast<uint32_t>(sfx::kConfigResourceSize));
    const char name[] = "MYRESOURCE";
    sfx::WriteLE16(rsrc + 104, 10);
    for (int i = 0; i < 10; ++i) {
        sfx::WriteLE16(rsrc + 106 + 2 * i, static_cast<uint16_t>(name[i]));
    }
    return image;
}

struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("sfx-fuzz-installer-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> stub = MakeStubImage();
    static const Scratch scratch;

    std::vector<uint8_t> file = stub;
    uint8_t* block = file.data() + kResourceData;
    std::memcpy(block, data, size < sfx::kConfigBlockSize ? size : sfx::kConfigBlockSize);
    sfx::WriteLE32(block + sfx::kOffBlockSize, sfx::kConfigBlockSize);
    sfx::WriteLE32(block + sfx::kOffFormatVersion, sfx::kConfigFormatVersion);
    sfx::WriteLE32(block + sfx::kOffPayloadOffset, static_cast<uint32_t>(stub.size()));
    if (size > sfx::kConfigBlockSize) file.insert(file.end(), data + sfx::kConfigBlockSize, data + size);

    const std::string path = (scratch.dir / "installer.exe").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(std::fwrite(file.data(), 1, file.size(), out) == file.size());
    FUZZ_CHECK(std::fclose(out) == 0);

    std::string listError;
    std::FILE* sink = std::fopen("/dev/null", "w");
    FUZZ_CHECK(sink != nullptr);
    const bool listed = sfx::pack::ListInstaller(path, sink, &listError);
    std::fclose(sink);
    FUZZ_CHECK(listed || !listError.empty());

    sfx::pack::VerifyReport report;
    const bool sound = sfx::pack::VerifyInstaller(path, &report);
    FUZZ_CHECK(sound == report.sound);
    FUZZ_CHECK(sound || !report.fault.empty());
    FUZZ_CHECK(!sound || listed);

    const fs::path target = scratch.dir / "out";
    sfx::pack::ExtractSummary summary;
    std::string extractError;
    const bool extracted = sfx::pack::ExtractInstaller(path, target.string(), &summary, &extractError);
    FUZZ_CHECK(extracted || !extractError.empty());
    FUZZ_CHECK(!extracted || summary.files == report.records || !sound);
    std::error_code ec;
    fs::remove_all(target, ec);
    return 0;
}
