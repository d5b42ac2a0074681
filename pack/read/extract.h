// Extracting an installer's payload on the build machine, for inspection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

struct ExtractSummary {
    int files = 0;
    uint64_t bytes = 0;
    std::vector<std::string> warnings;
};

// Checks every record first (as verify does, without expanding), then
// expands each member into dir, where the stub would put it: the record's
// folder part less the path prefix's length, and the member's name. Names
// are read as Windows-1252 and written as UTF-8. Nothing is written outside
// dir: unsafe names are refused before anything is written, and a symbolic
// link (or anything but a folder or a regular file) in the way is refused,
// never followed. An existing regular file of the same name is replaced.
// Each file gets the record's time as local time. The solid payload
// (FormatVersion 7) is extracted the same way from its entries.
bool ExtractInstaller(const std::string& path, const std::string& dir, ExtractSummary* summary,
                      std::string* error);

}  // namespace sfx::pack
