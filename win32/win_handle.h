// Owning wrapper for a Win32 file handle.
#pragma once

#include <windows.h>

namespace sfx {

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // False when the system reports a failure closing the handle (a write
    // that could not be completed, for one).
    bool Close() {
        if (!valid()) return true;
        const BOOL ok = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok != FALSE;
    }
    // Reads exactly size bytes; false on a short read.
    bool ReadExact(void* buffer, DWORD size) {
        DWORD got = 0;
        return ReadFile(handle_, buffer, size, &got, nullptr) && got == size;
    }
    // Writes exactly size bytes; false on a short write.
    bool WriteExact(const void* buffer, DWORD size) {
        DWORD put = 0;
        return WriteFile(handle_, buffer, size, &put, nullptr) && put == size;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace sfx
