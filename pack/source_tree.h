// The files of a folder to pack, in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

struct SourceFile {
    std::string path;          // where to read it
    std::string relativeName;  // its path below the folder, with backslashes
    uint64_t size = 0;
    uint16_t dosDate = 0;      // last modification, local time
    uint16_t dosTime = 0;
};

// Lists every regular file below dir, sorted by relativeName byte by byte.
// Refuses names that could not be extracted safely.
bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error);

// MS-DOS date and time of a time_t in local time, clamped to 1980 to 2107.
void ToDosDateTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime);

}  // namespace sfx::pack
