// Checking a packed installer without running it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

struct VerifyReport {
    bool sound = false;
    std::string fault;                  // the first fault when not sound
    std::vector<std::string> warnings;  // what works, but perhaps not as meant
    int records = 0;
    uint64_t expandedBytes = 0;
    int64_t payloadEnd = 0;             // just behind the last record
    int64_t fileSize = 0;
};

// Makes every check the stub makes on its block and its records, and those
// of its archive reader, and expands every member to compare its CRC-32.
// Returns report->sound.
bool VerifyInstaller(const std::string& path, VerifyReport* report);

}  // namespace sfx::pack
