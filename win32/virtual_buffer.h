// Owning wrapper for memory from VirtualAlloc: the stub's large buffers
// (the decoder's dictionary, the solid payload's table) come from the
// system directly and go back when the object does.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace sfx {

class VirtualBuffer {
public:
    VirtualBuffer() = default;
    ~VirtualBuffer() { Release(); }
    VirtualBuffer(const VirtualBuffer&) = delete;
    VirtualBuffer& operator=(const VirtualBuffer&) = delete;

    // Zero-filled, committed memory of size bytes (size > 0); false when the
    // system has none.
    bool Allocate(size_t size) {
        Release();
        data_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        size_ = data_ != nullptr ? size : 0;
        return data_ != nullptr;
    }
    void Release() {
        if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
        data_ = nullptr;
        size_ = 0;
    }
    uint8_t* get() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace sfx
