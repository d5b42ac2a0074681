// The installer being written: under a temporary name beside its final one,
// renamed into place only when complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pack/host.h"  // SeekFile and TellFile, for the reading side

namespace sfx::pack {

// Every call that fails sets *error to a sentence naming the file and the
// system's reason.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Create(const std::string& path, std::string* error);
    bool Write(const void* data, size_t size, std::string* error);
    // Writes at offset; the position is then behind what was written.
    bool WriteAt(int64_t offset, const void* data, size_t size, std::string* error);
    bool Seek(int64_t offset, std::string* error);
    int64_t Tell();
    // Flushes, closes and renames the file to its final name.
    bool Commit(std::string* error);

private:
    bool Fail(const char* what, std::string* error);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string tempPath_;
};

}  // namespace sfx::pack
