// The installer being written: under a unique temporary name in the folder
// of its final one, renamed into place in one step only when complete, so
// that a reader never sees a partial installer and two runs writing the same
// output never mix their bytes. The temporary file goes on failure and on an
// interrupt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pack/sys/interrupt.h"

namespace sfx::pack {

// Checks, before anything is written, that an output can be written at
// path: its folder exists, and path is missing or a regular file (not a
// folder, a device or a FIFO).
bool CheckOutputPath(const std::string& path, std::string* error);

// Creates a new file of a unique name in the folder of path, exclusively,
// open for reading and writing; *tempPath is its name.
std::FILE* CreateFileBeside(const std::string& path, std::string* tempPath, std::string* error);

// Every call that fails sets *error to a sentence naming the output (not the
// temporary name) and the system's reason.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Refuses an output that exists and is not a regular file, or whose
    // folder is missing.
    bool Create(const std::string& path, std::string* error);
    bool Write(const void* data, size_t size, std::string* error);
    // Writes at offset; the position is then behind what was written.
    bool WriteAt(int64_t offset, const void* data, size_t size, std::string* error);
    // Reads what was written at offset; the position is then behind it.
    bool ReadAt(int64_t offset, void* data, size_t size, std::string* error);
    bool Seek(int64_t offset, std::string* error);
    int64_t Tell();
    // Flushes, closes and renames the file to its final name.
    bool Commit(std::string* error);

private:
    bool Fail(const char* what, std::string* error);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string tempPath_;
    std::unique_ptr<RemoveOnInterrupt> interruptGuard_;
};

}  // namespace sfx::pack
