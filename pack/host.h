// The packer's calls into the operating system, in one place, so that the
// files that pack, list and extract carry no platform code. Paths are UTF-8
// on every platform: on Windows they are converted to wide names here, so
// that they never pass through the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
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

// How ListFolderTree walks a folder.
struct FolderWalk {
    // Whether an item (its parts below the folder) is left out, with
    // everything below it.
    std::function<bool(const std::vector<std::string>& parts)> excluded;
    // Items that are not packed, each a sentence naming the path and why:
    // symbolic links that lead to a folder, out of the folder or nowhere,
    // and special files (FIFOs, sockets, devices).
    std::vector<std::string> skipped;
};

// Every regular file below dir, at any depth, in the order the system lists
// them. A symbolic link to a regular file inside dir is followed; any other
// link and any special file is skipped and named in walk->skipped. Fails
// with a sentence naming the path and the system's reason when dir is no
// folder or anything below it cannot be read.
bool ListFolderTree(const std::string& dir, FolderWalk* walk, std::vector<FoundFile>* files,
                    std::string* error);

// Whether path (which need not exist) lies inside the folder dir or is it,
// both resolved through links.
bool IsInsideFolder(const std::string& path, const std::string& dir);

// Checks, before anything is written, that an output can be written at
// path: its folder exists, and path is missing or a regular file (not a
// folder, a device or a FIFO).
bool CheckOutputPath(const std::string& path, std::string* error);

// Creates a new file of a unique name in the folder of path, exclusively,
// open for reading and writing; *tempPath is its name.
std::FILE* CreateFileBeside(const std::string& path, std::string* tempPath, std::string* error);

// Removes a file when the program is interrupted (SIGINT, SIGTERM, SIGHUP;
// on Windows, Ctrl+C and closing the console) while the object lives, then
// ends the program as the signal would. One at a time: the signal handler
// can only reach process-wide state.
class RemoveOnInterrupt {
public:
    explicit RemoveOnInterrupt(const std::string& path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
};

// Holds back SIGINT, SIGTERM and SIGHUP on this thread while it lives; one
// that arrives meanwhile is delivered when it goes. Lets a file be created
// and its RemoveOnInterrupt set up as one step, so that no interrupt falls
// between the two. On Windows it does nothing.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    alignas(16) unsigned char saved_[128];  // the thread's signal mask before
};

// Whether path names a regular file (through links).
bool IsRegularFile(const std::string& path);

// Whether both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Renames from to to, replacing it in one step (the error names to alone);
// removes a file and ignores failure.
bool RenameFile(const std::string& from, const std::string& to, std::string* error);
void RemoveFile(const std::string& path);

// The broken-down local time of a time_t, and the same in UTC.
bool LocalTime(int64_t unixTime, std::tm* out);
bool UtcTime(int64_t unixTime, std::tm* out);

// The value of an environment variable; false when it is not set.
bool EnvironmentVariable(const char* name, std::string* value);

// Whether stderr goes to a terminal (for the progress bar).
bool StderrIsTerminal();

// The folder that holds the running program, or "." when unknown.
std::string OwnDirectory();

// The command line's arguments after the program's name, as UTF-8: on
// Windows from the wide command line, which also sets the console to UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Used by extract

// A folder below the extraction folder, entered part by part. Nothing is
// followed out of it: on POSIX each part is opened relative to its parent
// without following symbolic links; on Windows each part is checked not to
// be a reparse point (a symbolic link or junction) before it is used.
class ExtractFolder {
public:
    ExtractFolder();
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;

    // Creates the extraction folder (and its parents) where missing.
    bool OpenRoot(const std::string& dir, std::string* error);
    // Creates the part below the current folder where missing, and enters it.
    bool Enter(const std::string& part, std::string* error);
    // The path of name in the current folder, for messages.
    std::string Describe(const std::string& name) const;
    // Creates the file anew; an existing regular file is removed first (so
    // that a hard link does not carry the write elsewhere); a link or folder
    // in its place is refused.
    bool NewFile(const std::string& name, std::string* error);
    bool Write(const uint8_t* data, size_t size);
    // Closes the file: kept with the MS-DOS date and time as local time,
    // or removed.
    bool CloseFile(bool keep, uint16_t dosDate, uint16_t dosTime);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sfx::pack
