// The files of a folder to pack, in a fixed order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sfx::pack {

struct SourceFile {
    std::string path;          // where to read it (UTF-8 on Windows)
    std::string relativeName;  // its path below the folder, with backslashes (UTF-8)
    uint64_t size = 0;
    uint16_t dosDate = 0;      // last modification, local time
    uint16_t dosTime = 0;
};

// Lists every regular file below dir, sorted by relativeName byte by byte.
// Refuses names that could not be extracted safely.
bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error);

// MS-DOS date and time of a time_t in local time, clamped to 1980 to 2107.
void ToDosDateTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime);

// Parses a time given for every file: "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]"
// (or with a T between date and time), taken as the local time to store, or
// "@SECONDS" since 1970 UTC, turned into this machine's local time. Years
// 1980 to 2107; MS-DOS times count in steps of two seconds, so an odd second
// is rounded down.
bool ParseFileTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                   std::string* error);

// The local time a record's MS-DOS date and time stand for, as a time_t
// (mktime), for the times of extracted files.
int64_t DosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime);

// Why Windows could not create a file of this relative name (backslashes
// between the parts), or an empty string: characters < > " | ? * and control
// characters, a part that ends in a dot or a blank, or a device name such as
// CON, NUL, COM1 or LPT1 (with or without an extension).
std::string WindowsNameProblem(const std::string& relativeName);

// Opens a file named in UTF-8 (as paths are held) for reading or writing.
std::FILE* OpenUtf8(const std::string& path, const char* mode);

}  // namespace sfx::pack
