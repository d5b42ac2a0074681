/*
 * Gives both platforms one set of file calls: paths are UTF-8, sizes and offsets have 64 bits, and
 * failures come back as return values, since the std::filesystem calls that touch the disk are
 * given an error_code instead of throwing.
 */
#include "pack/sys/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace sfx::pack {

std::FILE* OpenUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
    // Widened character by character, which holds for plain ASCII modes such as rb.
    const std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(fs::u8path(path).c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool SeekFile(std::FILE* file, int64_t offset) {
#ifdef _WIN32
    // long has 32 bits on Windows, so plain fseek could not go beyond 2 GiB.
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

// The generic category's text is strerror's, but safe to take on the
// compressing threads.
std::string SystemReason() { return std::generic_category().message(errno); }

bool OpenFileSize(std::FILE* file, int64_t* size) {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0) return false;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return false;
#endif
    *size = static_cast<int64_t>(st.st_size);
    return true;
}

bool ModificationTime(const std::string& path, int64_t* unixTime) {
#ifdef _WIN32
    struct _stat64 st;
    if (_wstat64(fs::u8path(path).c_str(), &st) != 0) return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
#endif
    *unixTime = static_cast<int64_t>(st.st_mtime);
    return true;
}

std::string JoinPath(const std::string& base, const std::vector<std::string>& parts) {
    fs::path path = fs::u8path(base);
    // The parts must be relative, since /= with an absolute one drops the base. The normalising
    // below works on the text alone: a/b with the parts .. and c gives a/c, whatever is on the
    // disk.
    for (const std::string& part : parts) path /= fs::u8path(part);
    return path.lexically_normal().u8string();
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // If either file is missing or cannot be examined, the answer is false.
    return fs::equivalent(fs::u8path(a), fs::u8path(b), ec) && !ec;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    // A file already at the new path is replaced.
    fs::rename(fs::u8path(from), fs::u8path(to), ec);
    if (ec) {
        *error = "cannot write " + to + ": " + ec.message();
        return false;
    }
    return true;
}

void RemoveFile(const std::string& path) {
    std::error_code ec;
    // Nothing is reported, whether the file was missing or could not be removed.
    fs::remove(fs::u8path(path), ec);
}

bool ReadFileHead(const std::string& path, int64_t length, std::vector<uint8_t>* bytes,
                  std::string* error, const std::string& shown) {
    const std::string& name = shown.empty() ? path : shown;
    bytes->clear();
    const UniqueFile in(OpenUtf8(path, "rb"));
    if (in == nullptr) {
        *error = "cannot open " + name + ": " + SystemReason();
        return false;
    }
    uint8_t buffer[1 << 16];
    // A file shorter than length is no failure: bytes then holds all of it. For a length of 100000
    // the loop asks for 65536 bytes, then 34464.
    while (static_cast<int64_t>(bytes->size()) < length) {
        const size_t want = static_cast<size_t>(
            std::min<int64_t>(sizeof(buffer), length - static_cast<int64_t>(bytes->size())));
        const size_t n = std::fread(buffer, 1, want, in.get());
        bytes->insert(bytes->end(), buffer, buffer + n);
        if (n < want) break;
    }
    // A short read means the end of the file or an error, and only ferror tells them apart.
    if (std::ferror(in.get()) != 0) {
        *error = "cannot read " + name + ": " + SystemReason();
        return false;
    }
    return true;
}

}  // namespace sfx::pack
