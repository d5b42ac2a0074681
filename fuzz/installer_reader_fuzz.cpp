// The packer's reading path on installers that anyone may have made: the
// input is a configuration block (its first 404 bytes, text fields stored
// scrambled as in the file) followed by a payload. The harness splices the
// block into the tests' small stub image (a minimal PE whose resource section
// carries the MYRESOURCE resource), puts the payload behind it, and runs
// list, verify and extract over the file; extract writes into a scratch
// folder that is emptied for each input. BlockSize and PayloadOffset are
// set to what the stub reads, and FormatVersion to 6 (records) unless the
// input asks for 7 (the solid payload), so that the fuzzer's effort goes
// into the payload. Besides crashes and sanitizer findings, it stops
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
#include "format/solid_table.h"
#include "fuzz/fuzz_check.h"
#include "pack/read/extract.h"
#include "pack/read/listing.h"
#include "pack/read/verify.h"
#include "support/fake_stub.h"

namespace fs = std::filesystem;

namespace {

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
    static const std::vector<uint8_t> stub = sfx::test::MakeFakeStub();
    static const Scratch scratch;

    std::vector<uint8_t> file = stub;
    uint8_t* block = file.data() + sfx::test::kFakeStubBlockOffset;
    std::memcpy(block, data, size < sfx::kConfigBlockSize ? size : sfx::kConfigBlockSize);
    sfx::WriteLE32(block + sfx::kOffBlockSize, sfx::kConfigBlockSize);
    const bool solid = sfx::ReadLE32(block + sfx::kOffFormatVersion) == sfx::kSolidFormatVersion;
    sfx::WriteLE32(block + sfx::kOffFormatVersion,
                   solid ? sfx::kSolidFormatVersion : sfx::kConfigFormatVersion);
    sfx::WriteLE32(block + sfx::kOffPayloadOffset, static_cast<uint32_t>(stub.size()));
    if (size > sfx::kConfigBlockSize) file.insert(file.end(), data + sfx::kConfigBlockSize, data + size);

    const std::string path = (scratch.dir / "installer.exe").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(std::fwrite(file.data(), 1, file.size(), out) == file.size());
    FUZZ_CHECK(std::fclose(out) == 0);

    std::FILE* sink = std::fopen("/dev/null", "w");
    FUZZ_CHECK(sink != nullptr);
    sfx::pack::Listing listing;
    const bool listed = sfx::pack::ReadListing(path, &listing);
    sfx::pack::PrintListing(listing, sink);
    std::fclose(sink);
    FUZZ_CHECK(listed == listing.complete);
    FUZZ_CHECK(listed || !listing.fault.empty());
    // A fault's place lies in the file, in a record the walk reached.
    const auto inFile = [&](const sfx::pack::FaultPlace& place) {
        return place.offset <= static_cast<int64_t>(file.size()) && place.record >= 0 &&
               place.record <= static_cast<int>(listing.records.size()) + 1;
    };
    FUZZ_CHECK(listed || inFile(listing.faultPlace));

    sfx::pack::VerifyReport report;
    const bool sound = sfx::pack::VerifyInstaller(path, &report);
    FUZZ_CHECK(sound == report.sound);
    FUZZ_CHECK(sound || !report.fault.empty());
    FUZZ_CHECK(!sound || listed);
    FUZZ_CHECK(report.warnings.size() == report.warningPlaces.size());
    FUZZ_CHECK(sound || inFile(report.faultPlace));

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
