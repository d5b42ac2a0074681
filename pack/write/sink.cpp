/*
 * Passes an installer's reads and writes on to an output file, or keeps them in a growing byte
 * vector. In memory, Write is a WriteAt at the current position, and WriteAt and ReadAt both leave
 * the position behind the bytes they touched, so a caller that patches an earlier place must Seek
 * back before it appends.
 */
#include "pack/write/sink.h"

#include <cstring>

#include "pack/sys/output_file.h"

namespace sfx::pack {

bool FileSink::Write(const void* data, size_t size, std::string* error) {
    return file_->Write(data, size, error);
}

bool FileSink::WriteAt(int64_t offset, const void* data, size_t size, std::string* error) {
    return file_->WriteAt(offset, data, size, error);
}

bool FileSink::ReadAt(int64_t offset, void* data, size_t size, std::string* error) {
    return file_->ReadAt(offset, data, size, error);
}

bool FileSink::Seek(int64_t offset, std::string* error) { return file_->Seek(offset, error); }

int64_t FileSink::Tell() { return file_->Tell(); }

bool MemorySink::Write(const void* data, size_t size, std::string* error) {
    return WriteAt(static_cast<int64_t>(position_), data, size, error);
}

bool MemorySink::WriteAt(int64_t offset, const void* data, size_t size, std::string* error) {
    if (!Seek(offset, error)) return false;
    // Seeking past the end is allowed, and the gap is filled with zeros here: 4 bytes written at
    // offset 20 of a 10-byte vector make it 24 long.
    if (bytes_.size() < position_ + size) bytes_.resize(position_ + size);
    if (size != 0) std::memcpy(bytes_.data() + position_, data, size);
    position_ += size;
    return true;
}

bool MemorySink::ReadAt(int64_t offset, void* data, size_t size, std::string* error) {
    // The sign is tested first because the cast turns -1 into the largest unsigned value, which
    // wraps to 0 when a size of 1 is added.
    if (offset < 0 || static_cast<uint64_t>(offset) + size > bytes_.size()) {
        *error = "cannot read the installer in memory at offset " + std::to_string(offset);
        return false;
    }
    if (size != 0) std::memcpy(data, bytes_.data() + offset, size);
    position_ = static_cast<size_t>(offset) + size;
    return true;
}

bool MemorySink::Seek(int64_t offset, std::string* error) {
    if (offset < 0) {
        *error = "cannot seek the installer in memory to offset " + std::to_string(offset);
        return false;
    }
    position_ = static_cast<size_t>(offset);
    return true;
}

}  // namespace sfx::pack
