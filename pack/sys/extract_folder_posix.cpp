/*
 * Works through open descriptors: folder_ is the current folder and names are looked up relative
 * to it, so renaming a folder already entered does not redirect later steps. OpenRoot comes first
 * and once, Enter goes down one part at a time, and each file takes NewFile, Write and CloseFile
 * before the next, as file_ and name_ hold only one.
 */
#include "pack/sys/extract_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pack/sys/clock.h"

namespace sfx::pack {

ExtractFolder::~ExtractFolder() {
    std::string ignored;
    // A file still open was not finished, so it is removed; that needs folder_, which is therefore
    // closed afterwards.
    if (file_ >= 0) CloseFile(false, nullptr, &ignored);
    if (folder_ >= 0) close(folder_);
}

bool ExtractFolder::OpenRoot(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // This alone decides whether the root can be used; the outcome of create_directories is not
    // looked at.
    folder_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        *error = "cannot create or open the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    path_ = dir;
    return true;
}

bool ExtractFolder::Enter(const std::string& part, std::string* error) {
    const std::string shown = path_ + "/" + part;
    // EEXIST may also mean a file or a link; the openat below sorts that out.
    if (mkdirat(folder_, part.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "cannot create the folder " + shown + ": " + std::strerror(errno);
        return false;
    }
    const int next = openat(folder_, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
        *error = "cannot use the folder " + shown +
                 (errno == ELOOP || errno == ENOTDIR ? ": a symbolic link or a file is in the way"
                                                     : ": " + std::string(std::strerror(errno)));
        return false;
    }
    // Let go only once the next folder is open, so a failed Enter leaves the current one usable.
    close(folder_);
    folder_ = next;
    path_ = shown;
    return true;
}

std::string ExtractFolder::Describe(const std::string& name) const { return path_ + "/" + name; }

bool ExtractFolder::NewFile(const std::string& name, std::string* error) {
    struct stat st;
    if (fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            *error = Describe(name) + " exists and is not a regular file (a symbolic link?)";
            return false;
        }
        // Removed rather than truncated: a hard link must not carry the
        // write to a file outside the folder.
        if (unlinkat(folder_, name.c_str(), 0) != 0) {
            *error = "cannot replace " + Describe(name) + ": " + std::strerror(errno);
            return false;
        }
    }
    // O_EXCL makes this fail if something took the name since the check above.
    file_ = openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file_ < 0) {
        *error = "cannot create " + Describe(name) + ": " + std::strerror(errno);
        return false;
    }
    name_ = name;
    return true;
}

bool ExtractFolder::Write(const uint8_t* data, size_t size, std::string* error) {
    while (size > 0) {
        // write may take only a part: if it takes 4 of 10 bytes, the loop goes on with the other
        // 6.
        const ssize_t n = write(file_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "cannot write " + Describe(name_) + ": " +
                     (n < 0 ? std::strerror(errno) : "the system wrote nothing");
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ExtractFolder::CloseFile(bool keep, const std::tm* localTime, std::string* error) {
    if (keep && localTime != nullptr) {
        // Set after the last write, which would change the time again, and before close, as it
        // needs the descriptor.
        struct timespec times[2];
        times[0].tv_sec = static_cast<time_t>(LocalTimeToUnix(*localTime));
        times[0].tv_nsec = 0;
        times[1] = times[0];
        futimens(file_, times);
    }
    const bool closed = close(file_) == 0;
    if (!closed) *error = "cannot write " + Describe(name_) + ": " + std::strerror(errno);
    // Cleared even if close failed, so that the destructor does not close it again.
    file_ = -1;
    if (!keep) unlinkat(folder_, name_.c_str(), 0);
    return closed;
}

}  // namespace sfx::pack
