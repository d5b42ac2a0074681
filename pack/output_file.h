// The installer being written: under a temporary name beside its final one,
// renamed into place only when complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sfx::pack {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Create(const std::string& path, std::string* error);
    bool Write(const void* data, size_t size);
    // Writes at offset; the position is then behind what was written.
    bool WriteAt(int64_t offset, const void* data, size_t size);
    bool Seek(int64_t offset);
    int64_t Tell();
    // Flushes, closes and renames the file to its final name.
    bool Commit(std::string* error);
    // What the last failed call ran into.
    const std::string& Error() const { return error_; }

private:
    bool Fail(const char* what);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string tempPath_;
    std::string error_;
};

// 64-bit seeks on every platform.
bool SeekFile(std::FILE* file, int64_t offset);
int64_t TellFile(std::FILE* file);

}  // namespace sfx::pack
