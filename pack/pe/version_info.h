// The VERSIONINFO resource: the fixed part (file and product version as
// four numbers) and one string table, written and read back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sfx::pack {

struct VersionNumber {
    uint16_t part[4] = {0, 0, 0, 0};
};

// One to four numbers joined by dots ("2", "1.2", "1.2.3", "1.2.3.4"), each 0
// to 65535; the numbers not given are zero. *error says what is wrong.
bool ParseVersionNumber(const std::string& text, VersionNumber* version, std::string* error);
std::string FormatVersionNumber(const VersionNumber& version);

struct VersionInfo {
    VersionNumber fileVersion;
    VersionNumber productVersion;
    uint16_t language = 0;
    uint16_t codePage = 0;  // of the string table's key and the Translation value
    // Key (UTF-8; written as ASCII) and value (UTF-16), in the order written.
    std::vector<std::pair<std::string, std::u16string>> strings;
};

std::vector<uint8_t> VersionInfoResource(const VersionInfo& info);

// Reads the fixed part and the first string table. False when the resource
// is not a VERSIONINFO.
bool ParseVersionInfo(const std::vector<uint8_t>& resource, VersionInfo* info);

}  // namespace sfx::pack
