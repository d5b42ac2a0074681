// Builds installers for tests with the packer's own code: records of one
// file, the installer on the fake stub image (portable, fast) or on the stub
// as built (for running it), and the configuration block read and rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "pack/installer.h"
#include "pack/zip_writer.h"
#include "support/fake_stub.h"

namespace sfx::test {

// 1997-05-08 14:04:54, the local DOS time of FileRecord by default.
constexpr uint16_t kRecordDosDate = 0x22A8, kRecordDosTime = 0x709B;

// A record holding one file: name (prefix included), content and time
// stamp, the member archive made the way sfxpack makes it.
pack::RecordSpec FileRecord(const std::string& name, const std::string& content,
                            uint16_t dosDate = kRecordDosDate, uint16_t dosTime = kRecordDosTime,
                            bool store = false);
// The same, stamped 2024-05-17 13:45:30.
pack::RecordSpec MakeRecord(const std::string& name, const std::vector<uint8_t>& content);

// An installer on the fake stub, and where its configuration block lies.
struct BuiltInstaller {
    std::vector<uint8_t> bytes;
    size_t blockOffset = 0;
};
BuiltInstaller BuildInstaller(const pack::InstallerSettings& settings,
                              const std::vector<pack::RecordSpec>& records);

// The stub image as built (Windows builds), with its placeholder block.
const std::vector<uint8_t>& StubImage();
// An installer on the built stub: its bytes, or written to path.
std::vector<uint8_t> InstallerBytes(const pack::InstallerSettings& settings,
                                    const std::vector<pack::RecordSpec>& records);
void WriteInstaller(const std::string& path, const pack::InstallerSettings& settings,
                    const std::vector<pack::RecordSpec>& records);

// Rewrites the configuration block of an installer image as given.
void SetConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block);
// Reads it back (descrambled).
ConfigBlock GetConfigBlock(const std::vector<uint8_t>& image);

}  // namespace sfx::test
