// Putting an installer together: the stub with its configuration block
// written in place, followed by the payload records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/config_block.h"

namespace sfx::pack {

// The four settings of an installer; checked against their field sizes.
struct InstallerSettings {
    std::string setupCommand;  // program relative to the working directory, then its arguments
    std::string productTitle;  // shown in the install prompt
    std::string password;      // asked before extraction
    std::string pathPrefix;    // leading part of every record name that is not recreated
};

// One payload record: its full name (path prefix included, backslashes),
// its time stamp in record order (date low, time high) and its ZIP archive.
struct RecordSpec {
    std::string name;
    uint32_t dosDateTime = 0;
    std::vector<uint8_t> archive;
};

// Checks each text against its field (39, 127, 79 and 127 bytes).
bool CheckSettings(const InstallerSettings& settings, std::string* error);

// The bytes of one record: NameLength, scrambled Name, DosDateTime, DataSize, Data.
std::vector<uint8_t> EncodeRecord(const RecordSpec& record);

// Overwrites the configuration resource of image with block as given (numbers
// are written unchanged, texts scrambled). Used for packing and by tests that
// need a block of their own.
bool WriteConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block, std::string* error);

// Reads the stub at path and checks that its configuration block is still the
// all-zero placeholder.
bool LoadStub(const std::string& path, std::vector<uint8_t>* stub, std::string* error);

// The ConfigBlock for settings and the records that follow a stub of
// stubSize bytes: PayloadOffset, RecordCount, ExpectedFileSize, TotalChunks.
bool MakeConfigBlock(const InstallerSettings& settings, size_t stubSize,
                     const std::vector<RecordSpec>& records, ConfigBlock* block,
                     std::string* error);

// The ConfigBlock for settings and payload totals: the stub's size (where the
// payload starts), the number of records, the finished file's length and the
// sum of the records' chunk counts. Checks the settings and the 2 GiB limit.
bool MakeConfigBlockFromTotals(const InstallerSettings& settings, int64_t stubSize,
                               int64_t recordCount, int64_t fileSize, int64_t totalChunks,
                               ConfigBlock* block, std::string* error);

// The largest offset and file length the format can hold (2^31 - 1).
constexpr int64_t kMaxInstallerSize = 0x7FFFFFFF;

// stub + block + records, in memory.
bool AssembleInstaller(const std::vector<uint8_t>& stub, const InstallerSettings& settings,
                       const std::vector<RecordSpec>& records, std::vector<uint8_t>* out,
                       std::string* error);

}  // namespace sfx::pack
