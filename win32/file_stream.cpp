/*
 * Both streams copy small requests through a 64 KiB buffer and pass large ones straight to the
 * handle. When reading, position_ and length_ bound the unread bytes, and the file pointer already
 * stands past them. When writing, used_ counts the bytes still waiting for a Flush, a Close or a
 * Write that would overfill the buffer.
 */
#include "win32/file_stream.h"

#include <cstring>
#include <utility>

namespace sfx {

void ReadStream::Attach(FileHandle&& file) {
    file_ = std::move(file);
    position_ = 0;
    length_ = 0;
}

bool ReadStream::Read(void* data, DWORD size) {
    auto* out = static_cast<uint8_t*>(data);
    while (size > 0) {
        if (position_ == length_) {
            // Large reads bypass the buffer once it is empty.
            if (size >= kStreamBufferSize) return file_.ReadExact(out, size);
            DWORD got = 0;
            if (!ReadFile(file_.get(), buffer_, kStreamBufferSize, &got, nullptr) || got == 0) {
                return false;
            }
            position_ = 0;
            length_ = got;
        }
        DWORD take = length_ - position_;
        if (take > size) take = size;
        std::memcpy(out, buffer_ + position_, take);
        position_ += take;
        out += take;
        size -= take;
    }
    return true;
}

bool ReadStream::Skip(int64_t size) {
    // Going back would re-read bytes already taken as a record's.
    if (size < 0) return false;
    const DWORD buffered = length_ - position_;
    if (size <= static_cast<int64_t>(buffered)) {
        position_ += static_cast<DWORD>(size);
        return true;
    }
    LARGE_INTEGER move;
    // With 100 bytes buffered and a skip of 250, the file pointer is already 100 ahead, so it
    // moves by 150.
    move.QuadPart = size - buffered;
    position_ = length_ = 0;
    return SetFilePointerEx(file_.get(), move, nullptr, FILE_CURRENT) != FALSE;
}

bool WriteStream::Write(const void* data, DWORD size) {
    if (used_ + size > kStreamBufferSize && !Flush()) return false;
    // The buffer is empty here, flushed above or never filled, so the bytes keep their order.
    if (size >= kStreamBufferSize) return file_.WriteExact(data, size);
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
    return true;
}

bool WriteStream::Flush() {
    if (used_ == 0) return true;
    const bool ok = file_.WriteExact(buffer_, used_);
    // Reset even after a failed write, so that a later Close does not write the same bytes again.
    used_ = 0;
    return ok;
}

bool WriteStream::Close() {
    if (!file_.valid()) return true;
    const bool ok = Flush();
    file_.Close();
    return ok;
}

}  // namespace sfx
