#include "pack/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pack/source_tree.h"

namespace fs = std::filesystem;

namespace sfx::pack {

bool SeekFile(std::FILE* file, int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

int64_t TellFile(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        std::error_code ec;
        fs::remove(fs::u8path(tempPath_), ec);
    }
}

bool OutputFile::Fail(const char* what) {
    error_ = std::string("cannot ") + what + " " + tempPath_ + ": " + std::strerror(errno);
    return false;
}

bool OutputFile::Create(const std::string& path, std::string* error) {
    path_ = path;
    tempPath_ = path + ".sfxpack-partial";
    file_ = OpenUtf8(tempPath_, "wb");
    if (file_ == nullptr) {
        *error = "cannot create " + tempPath_ + ": " + std::strerror(errno);
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) return Fail("write");
    return true;
}

bool OutputFile::WriteAt(int64_t offset, const void* data, size_t size) {
    return Seek(offset) && Write(data, size);
}

bool OutputFile::Seek(int64_t offset) {
    if (!SeekFile(file_, offset)) return Fail("seek in");
    return true;
}

int64_t OutputFile::Tell() { return TellFile(file_); }

bool OutputFile::Commit(std::string* error) {
    const bool flushed = std::fflush(file_) == 0;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    if (!flushed || closed != 0) {
        *error = "cannot write " + tempPath_ + ": " + std::strerror(errno);
        fs::remove(fs::u8path(tempPath_), ec);
        return false;
    }
    fs::rename(fs::u8path(tempPath_), fs::u8path(path_), ec);
    if (ec) {
        *error = "cannot rename " + tempPath_ + " to " + path_ + ": " + ec.message();
        fs::remove(fs::u8path(tempPath_), ec);
        return false;
    }
    return true;
}

}  // namespace sfx::pack
