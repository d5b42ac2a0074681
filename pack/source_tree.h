// The files of a folder to pack, in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/host.h"  // OpenUtf8 for SourceFile::path

namespace sfx::pack {

struct SourceFile {
    std::string path;          // where to read it (UTF-8 on Windows)
    std::string relativeName;  // its path below the folder, with backslashes (UTF-8)
    uint64_t size = 0;
    uint16_t dosDate = 0;      // last modification, local time
    uint16_t dosTime = 0;
};

// What is left out of a folder, and what was skipped.
struct SourceSelection {
    // Glob patterns (--exclude): a pattern without a slash is matched against
    // every file's and folder's own name, one with a slash against the whole
    // path below the folder (slashes between the parts). * matches any run
    // of characters within a part, ** any run across parts, ? one character.
    // An excluded folder takes everything below it along.
    std::vector<std::string> excludes;
    // Filled in: links and special files that are not packed, as sentences.
    std::vector<std::string> skipped;
};

// Lists every regular file below dir, sorted by relativeName byte by byte.
// Links to regular files inside dir are packed under the link's name; other
// links and special files are skipped (see ListFolderTree). Refuses names
// that could not be extracted safely, and fails on any error while reading
// the tree.
bool ListSourceFiles(const std::string& dir, SourceSelection* selection,
                     std::vector<SourceFile>* files, std::string* error);
bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error);

// Whether a glob pattern (as in SourceSelection::excludes) matches text.
bool GlobMatches(const char* pattern, const char* text);

// Whether an item (its parts below the folder) is excluded by a pattern.
bool IsExcluded(const std::vector<std::string>& patterns, const std::vector<std::string>& parts);

// MS-DOS date and time of a time_t in local time, clamped to 1980 to 2107.
void ToDosDateTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime);

// Parses a time given for every file: "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]"
// (or with a T between date and time), stored as given, or "@SECONDS" since
// 1970 UTC, stored as that UTC time whatever this machine's time zone, so
// that two build machines give the same bytes. Years 1980 to 2107; MS-DOS
// times count in steps of two seconds, so an odd second is rounded down.
bool ParseFileTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                   std::string* error);

// The local time a record's MS-DOS date and time stand for, as a time_t
// (mktime), for the times of extracted files.
int64_t DosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime);

// Whether Windows can create a file of this relative name (bytes of the
// installer's code page, backslashes between the parts). Refuses characters
// < > " | ? * and control characters, a part that ends in a dot or a blank,
// and device names such as CON, NUL, COM1 or LPT1 (with or without an
// extension), with a sentence that names the name and the reason.
bool CheckWindowsName(const std::string& relativeName, std::string* error);

}  // namespace sfx::pack
