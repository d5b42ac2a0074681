// The files of a folder to pack, in a fixed order.
#pragma once

#include <cstdint>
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

// What is left out of a folder, and what was skipped.
struct SourceSelection {
    // Glob patterns (--exclude): a pattern without a slash is matched against
    // every file's and folder's own name, one with a slash against the whole
    // path below the folder (slashes between the parts), one ending in a
    // slash matches folders only. * matches any run of characters within a
    // part, ** any run across parts, ? one character; letters match in
    // either case. An excluded folder takes everything below it along.
    std::vector<std::string> excludes;
    // Filled in: links and special files that are not packed, as sentences.
    std::vector<std::string> skipped;
    // Filled in: the patterns of excludes that matched nothing.
    std::vector<std::string> unusedExcludes;
    // Filled in: every folder walked (dir first) and the empty ones among
    // them, as paths; the format holds files only, so an empty folder is
    // not in the installer.
    std::vector<std::string> folders, emptyFolders;
    // Filled in: how many files' own times lie before 1980 or after 2107,
    // the years the format holds; they get the nearest time it holds.
    size_t timesBefore1980 = 0, timesAfter2107 = 0;
};

// Lists every regular file below dir, sorted by relativeName byte by byte.
// Links to regular files inside dir are packed under the link's name; other
// links and special files are skipped (see ListFolderTree). Refuses names
// that could not be extracted safely, and fails on any error while reading
// the tree.
bool ListSourceFiles(const std::string& dir, SourceSelection* selection,
                     std::vector<SourceFile>* files, std::string* error);
bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error);

}  // namespace sfx::pack
