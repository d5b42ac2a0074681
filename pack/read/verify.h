// Checking a packed installer without running it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/pe/pe_resource.h"
#include "pack/read/installer_reader.h"

namespace sfx::pack {

struct VerifyReport {
    bool sound = false;
    std::string fault;                  // the first fault, as a whole sentence, when not sound
    FaultPlace faultPlace;              // where it lies
    std::vector<std::string> warnings;  // what works, but perhaps not as meant
    std::vector<FaultPlace> warningPlaces;  // where each warning's cause lies
    int records = 0;
    uint64_t expandedBytes = 0;
    int64_t payloadEnd = 0;             // just behind the last record
    int64_t fileSize = 0;
    std::string architecture;           // the stub's: "x86" or "x64"
    PeFacts pe;                         // certificateSize != 0: the file is signed
};

// Makes every check the stub makes on its block and its records, and runs
// the stub's own archive reader over every record, expanding each member to
// compare its sizes and CRC-32.
// Returns report->sound.
bool VerifyInstaller(const std::string& path, VerifyReport* report);

}  // namespace sfx::pack
