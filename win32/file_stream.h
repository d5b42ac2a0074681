// Buffered reading and writing over a Win32 file handle. Record fields are a
// few bytes and data goes in 8 KiB chunks; the buffers let each of those
// cost a memory copy instead of a system call.
#pragma once

#include <windows.h>

#include <cstdint>

#include "win32/win_handle.h"

namespace sfx {

constexpr DWORD kStreamBufferSize = 64 * 1024;

class ReadStream {
public:
    ReadStream() = default;
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;

    // Takes over an open handle positioned where reading starts.
    void Attach(FileHandle&& file);
    bool valid() const { return file_.valid(); }
    // Reads exactly size bytes; false on a short read.
    bool Read(void* data, DWORD size);
    // Moves forward by size bytes from the current position; a negative size
    // is refused.
    bool Skip(int64_t size);
    void Close() { file_.Close(); }

private:
    FileHandle file_;
    uint8_t buffer_[kStreamBufferSize];
    DWORD position_ = 0;
    DWORD length_ = 0;
};

class WriteStream {
public:
    explicit WriteStream(HANDLE file) : file_(file) {}
    ~WriteStream() { Close(); }
    WriteStream(const WriteStream&) = delete;
    WriteStream& operator=(const WriteStream&) = delete;

    bool valid() const { return file_.valid(); }
    // False when the data, or what was buffered before it, could not be
    // written in full.
    bool Write(const void* data, DWORD size);
    bool Flush();
    // Flushes and closes; false when the flush failed.
    bool Close();

private:
    FileHandle file_;
    uint8_t buffer_[kStreamBufferSize];
    DWORD used_ = 0;
};

}  // namespace sfx
