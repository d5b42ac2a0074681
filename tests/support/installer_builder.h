// Builds installers for tests through the packer's own record writer, into
// memory: records of one file compressed the way sfxpack compresses them
// (or archives a test made itself), the installer on the fake stub image
// (portable, fast) or on the stub as built (for running it), and the
// configuration block read and rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "pack/installer/settings.h"
#include "pack/write/zip_writer.h"
#include "support/fake_stub.h"

namespace sfx::test {

// 1997-05-08 14:04:54, the local DOS time of FileRecord by default.
constexpr uint16_t kRecordDosDate = 0x22A8, kRecordDosTime = 0x709B;

// One payload record: its full name (path prefix included, backslashes),
// its time stamp in record order (date low, time high) and its ZIP archive.
struct RecordSpec {
    std::string name;
    uint32_t dosDateTime = 0;
    std::vector<uint8_t> archive;
};

// The one-member archive sfxpack makes of content: its local header, the
// data as the packer compresses it, its central directory.
std::vector<uint8_t> MakeMemberArchive(const std::string& memberName, const uint8_t* content,
                                       size_t size, uint16_t dosDate, uint16_t dosTime,
                                       const pack::ArchiveOptions& options);

// A record holding one file: name (prefix included), content and time
// stamp, the member archive made the way sfxpack makes it.
RecordSpec FileRecord(const std::string& name, const std::string& content,
                      uint16_t dosDate = kRecordDosDate, uint16_t dosTime = kRecordDosTime,
                      bool store = false);
// The same, stamped 2024-05-17 13:45:30.
RecordSpec MakeRecord(const std::string& name, const std::vector<uint8_t>& content);

// The records of a small installation: two files, one in a folder.
std::vector<RecordSpec> SmallPayload();

// An installer on stub written by the packer's record writer: the stub, the
// records, then the block and the checksum. Fails the test (and returns
// false) where the packer refuses.
bool AssembleInstaller(const std::vector<uint8_t>& stub, const pack::InstallerSettings& settings,
                       const std::vector<RecordSpec>& records, std::vector<uint8_t>* out,
                       std::string* error);

// An installer on the fake stub, and where its configuration block lies.
struct BuiltInstaller {
    std::vector<uint8_t> bytes;
    size_t blockOffset = 0;
};
BuiltInstaller BuildInstaller(const pack::InstallerSettings& settings,
                              const std::vector<RecordSpec>& records);

// The stub image as built (Windows builds), with its placeholder block.
const std::vector<uint8_t>& StubImage();
// An installer on the built stub: its bytes, or written to path.
std::vector<uint8_t> InstallerBytes(const pack::InstallerSettings& settings,
                                    const std::vector<RecordSpec>& records);
void WriteInstaller(const std::string& path, const pack::InstallerSettings& settings,
                    const std::vector<RecordSpec>& records);

// The ConfigBlock the packer writes for settings and records behind a stub
// of stubSize bytes.
bool MakeConfigBlock(const pack::InstallerSettings& settings, size_t stubSize,
                     const std::vector<RecordSpec>& records, ConfigBlock* block,
                     std::string* error);
// Overwrites the configuration block of an installer image as given
// (numbers unchanged, texts scrambled).
bool WriteConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block, std::string* error);
void SetConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block);
// Reads it back (descrambled).
ConfigBlock GetConfigBlock(const std::vector<uint8_t>& image);

}  // namespace sfx::test
