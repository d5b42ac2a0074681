// The packer's calls into the operating system, in one place, so that the
// files that pack, list and extract carry no platform code. Paths are UTF-8
// on every platform: on Windows they are converted to wide names here, so
// that they never pass through the ANSI code page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace sfx::pack {

// Used by the packer and its command line.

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

// The last modification of a file, in seconds since 1970 UTC.
bool ModificationTime(const std::string& path, int64_t* unixTime);

// A regular file found below a folder.
struct FoundFile {
    std::string path;                // the folder's path joined with the parts
    std::vector<std::string> parts;  // the folders and the name below the folder
    uint64_t size = 0;
    int64_t modified = 0;            // last modification, seconds since 1970 UTC
};

// Every regular file below dir, at any depth, in the order the system lists
// them. Fails with a sentence when dir is no folder or cannot be read.
bool ListFolderTree(const std::string& dir, std::vector<FoundFile>* files, std::string* error);

// Whether both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Renames from to to, replacing it; removes a file and ignores failure.
bool RenameFile(const std::string& from, const std::string& to, std::string* error);
void RemoveFile(const std::string& path);

// The broken-down local time of a time_t.
bool LocalTime(int64_t unixTime, std::tm* out);

// Whether stderr goes to a terminal (for the progress bar).
bool StderrIsTerminal();

// The folder that holds the running program, or "." when unknown.
std::string OwnDirectory();

// The command line's arguments after the program's name, as UTF-8: on
// Windows from the wide command line, which also sets the console to UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace sfx::pack
