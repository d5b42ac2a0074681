/*
 * Writes through a temporary file that takes its final name only in Commit, so a failed run leaves
 * nothing under that name. Create must succeed before any other call, and Commit comes last
 * because it closes the stream.
 */
#include "pack/output_file.h"

namespace sfx::pack {

OutputFile::~OutputFile() {
    // Commit clears file_ whatever its result, so only an uncommitted file is dropped here.
    if (file_ != nullptr) {
        std::fclose(file_);
        RemoveFile(tempPath_);
    }
}

bool OutputFile::Fail(const char* what, std::string* error) {
    *error = std::string("cannot ") + what + " " + path_ + ": " + SystemReason();
    return false;
}

bool OutputFile::Create(const std::string& path, std::string* error) {
    path_ = path;
    if (!CheckOutputPath(path, error)) return false;
    // An interrupt between the file's creation and its guard would leave the
    // file behind: interrupts wait until the guard stands.
    InterruptsHeld held;
    file_ = CreateFileBeside(path, &tempPath_, error);
    if (file_ == nullptr) return false;
    interruptGuard_.reset(new RemoveOnInterrupt(tempPath_));
    // The C library wants the buffer set before the first read or write.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string* error) {
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) return Fail("write", error);
    return true;
}

bool OutputFile::WriteAt(int64_t offset, const void* data, size_t size, std::string* error) {
    return Seek(offset, error) && Write(data, size, error);
}

bool OutputFile::ReadAt(int64_t offset, void* data, size_t size, std::string* error) {
    // The seek also lets the stream switch from writing to reading, which C requires.
    if (!Seek(offset, error)) return false;
    if (std::fread(data, 1, size, file_) != size) return Fail("read back", error);
    return true;
}

bool OutputFile::Seek(int64_t offset, std::string* error) {
    if (!SeekFile(file_, offset)) return Fail("seek in", error);
    return true;
}

int64_t OutputFile::Tell() { return TellFile(file_); }

bool OutputFile::Commit(std::string* error) {
    const bool flushed = std::fflush(file_) == 0;
    // Closes even after a failed flush; buffered bytes may first meet a full disk here.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
        Fail("write", error);
        RemoveFile(tempPath_);
        return false;
    }
    if (!RenameFile(tempPath_, path_, error)) {
        RemoveFile(tempPath_);
        return false;
    }
    // The guard goes only once the temporary name is gone.
    interruptGuard_.reset();
    return true;
}

}  // namespace sfx::pack
