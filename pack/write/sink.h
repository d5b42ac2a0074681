// Where an installer is written: the output file, or memory (the tests and
// the benchmarks build their installers through the same writer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx::pack {

class OutputFile;

// Every call that fails sets *error to a sentence naming the output.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Write(const void* data, size_t size, std::string* error) = 0;
    // Writes at offset; the position is then behind what was written.
    virtual bool WriteAt(int64_t offset, const void* data, size_t size, std::string* error) = 0;
    // Reads what was written at offset; the position is then behind it.
    virtual bool ReadAt(int64_t offset, void* data, size_t size, std::string* error) = 0;
    virtual bool Seek(int64_t offset, std::string* error) = 0;
    virtual int64_t Tell() = 0;
};

// The installer being written to its file.
class FileSink : public Sink {
public:
    explicit FileSink(OutputFile* file) : file_(file) {}
    bool Write(const void* data, size_t size, std::string* error) override;
    bool WriteAt(int64_t offset, const void* data, size_t size, std::string* error) override;
    bool ReadAt(int64_t offset, void* data, size_t size, std::string* error) override;
    bool Seek(int64_t offset, std::string* error) override;
    int64_t Tell() override;

private:
    OutputFile* file_;
};

// The installer in memory.
class MemorySink : public Sink {
public:
    bool Write(const void* data, size_t size, std::string* error) override;
    bool WriteAt(int64_t offset, const void* data, size_t size, std::string* error) override;
    bool ReadAt(int64_t offset, void* data, size_t size, std::string* error) override;
    bool Seek(int64_t offset, std::string* error) override;
    int64_t Tell() override { return static_cast<int64_t>(position_); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace sfx::pack
