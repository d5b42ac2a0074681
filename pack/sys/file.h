// Files by path: opening with UTF-8 names, 64-bit positions, facts about a
// path, renaming and removing, and the one reader of a file's first bytes.
// Paths are UTF-8 on every platform: on Windows they become wide names here,
// so that they never pass through the ANSI code page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace sfx::pack {

// Opens a file for reading or writing (fopen modes).
std::FILE* OpenUtf8(const std::string& path, const char* mode);

// Closes the file it holds.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// 64-bit seeks on every platform.
bool SeekFile(std::FILE* file, int64_t offset);
int64_t TellFile(std::FILE* file);

// The text of the last failed C library call (errno), for messages; safe to
// call on any thread.
std::string SystemReason();

// The size of an open file; false when it cannot be learned.
bool OpenFileSize(std::FILE* file, int64_t* size);

// The last modification of a file, in seconds since 1970 UTC.
bool ModificationTime(const std::string& path, int64_t* unixTime);

// base and the parts below it joined with the system's separator, with "."
// and ".." parts resolved lexically (no link is followed).
std::string JoinPath(const std::string& base, const std::vector<std::string>& parts);

// Whether path names a regular file (through links).
bool IsRegularFile(const std::string& path);

// Whether both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Renames from to to, replacing it in one step (the error names to alone);
// removes a file and ignores failure.
bool RenameFile(const std::string& from, const std::string& to, std::string* error);
void RemoveFile(const std::string& path);

// The first bytes of the file at path, up to length (all of it when it is
// shorter). *error names the file (as shown, or its path) and the
// system's reason.
bool ReadFileHead(const std::string& path, int64_t length, std::vector<uint8_t>* bytes,
                  std::string* error, const std::string& shown = std::string());

}  // namespace sfx::pack
