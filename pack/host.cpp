#include "pack/host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pack/installer_reader.h"
#include "pack/source_tree.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "pack/installer_reader.h"  // IsValidDosDateTime
#include "pack/source_tree.h"       // DosDateTimeToUnix

namespace fs = std::filesystem;

namespace sfx::pack {

// Used by the packer and its command line.

std::FILE* OpenUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(fs::u8path(path).c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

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

// The generic category's text is strerror's, but safe to take on the
// compressing threads.
std::string SystemReason() { return std::generic_category().message(errno); }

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

bool ListFolderTree(const std::string& dir, std::vector<FoundFile>* files, std::string* error) {
    std::error_code ec;
    const fs::path root = fs::u8path(dir);
    if (!fs::is_directory(root, ec)) {
        *error = "no such folder: " + dir;
        return false;
    }
    files->clear();
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        FoundFile f;
        f.path = it->path().u8string();
        for (const fs::path& part : it->path().lexically_relative(root)) {
            f.parts.push_back(part.u8string());
        }
        f.size = it->file_size(ec);
        if (ec || !ModificationTime(f.path, &f.modified)) {
            *error = "cannot read the size and time of " + f.path +
                     (ec ? ": " + ec.message() : ": " + SystemReason());
            return false;
        }
        files->push_back(std::move(f));
    }
    if (ec) {
        *error = "cannot read the folder " + dir + ": " + ec.message();
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(fs::u8path(a), fs::u8path(b), ec) && !ec;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(fs::u8path(from), fs::u8path(to), ec);
    if (ec) {
        *error = "cannot rename " + from + " to " + to + ": " + ec.message();
        return false;
    }
    return true;
}

void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(fs::u8path(path), ec);
}

bool LocalTime(int64_t unixTime, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
#ifdef _WIN32
    return localtime_s(out, &t) == 0;
#else
    return localtime_r(&t, out) != nullptr;
#endif
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

std::string OwnDirectory() {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ".";
    return fs::path(path).parent_path().u8string();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
#endif
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(fs::path(wide[i]).u8string());
    }
    if (wide != nullptr) LocalFree(wide);
    SetConsoleOutputCP(CP_UTF8);
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

// Used by extract

namespace {

#ifdef _WIN32

// A folder below the extraction folder, by path; each part is checked not to
// be a reparse point (a symbolic link or junction) before it is used.
class FolderImpl {
public:
    bool OpenRoot(const std::string& dir, std::string* error) {
        path_ = fs::u8path(dir);
        std::error_code ec;
        fs::create_directories(path_, ec);
        if (!fs::is_directory(path_, ec)) {
            *error = "cannot create the folder " + dir;
            return false;
        }
        return true;
    }

    bool Enter(const std::string& part, std::string* error) {
        const fs::path next = path_ / fs::u8path(part);
        DWORD a = GetFileAttributesW(next.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) {
            CreateDirectoryW(next.c_str(), nullptr);
            a = GetFileAttributesW(next.c_str());
        }
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            *error = "cannot use the folder " + next.u8string() +
                     ": it is a link, a file or cannot be created";
            return false;
        }
        path_ = next;
        return true;
    }

    std::string Describe(const std::string& name) const { return (path_ / fs::u8path(name)).u8string(); }

    // Creates the file anew; an existing regular file is removed first.
    bool NewFile(const std::string& name, std::string* error) {
        const fs::path file = path_ / fs::u8path(name);
        const DWORD a = GetFileAttributesW(file.c_str());
        if (a != INVALID_FILE_ATTRIBUTES) {
            if ((a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
                *error = file.u8string() + " exists and is a link or a folder";
                return false;
            }
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        }
        handle_ = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            *error = "cannot create " + file.u8string();
            return false;
        }
        file_ = file;
        return true;
    }

    bool Write(const uint8_t* data, size_t size) {
        while (size > 0) {
            DWORD written = 0;
            const DWORD piece = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
            if (!WriteFile(handle_, data, piece, &written, nullptr) || written != piece) return false;
            data += piece;
            size -= piece;
        }
        return true;
    }

    bool CloseFile(bool keep, uint16_t dosDate, uint16_t dosTime) {
        if (keep) {
            FILETIME local, utc;
            if (DosDateTimeToFileTime(dosDate, dosTime, &local) &&
                LocalFileTimeToFileTime(&local, &utc)) {
                SetFileTime(handle_, &utc, &utc, &utc);
            }
        }
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        if (!keep) DeleteFileW(file_.c_str());
        return closed;
    }

    ~FolderImpl() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseFile(false, 0, 0);
    }

private:
    fs::path path_;
    fs::path file_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

#else

// A folder below the extraction folder, held open: each part is opened
// relative to its parent without following symbolic links.
class FolderImpl {
public:
    FolderImpl() = default;
    ~FolderImpl() {
        if (fd_ >= 0) close(fd_);
        if (file_ >= 0) CloseFile(false, 0, 0);
    }

    bool OpenRoot(const std::string& dir, std::string* error) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            *error = "cannot create or open the folder " + dir + ": " + std::strerror(errno);
            return false;
        }
        path_ = dir;
        return true;
    }

    bool Enter(const std::string& part, std::string* error) {
        const std::string shown = path_ + "/" + part;
        if (mkdirat(fd_, part.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot create the folder " + shown + ": " + std::strerror(errno);
            return false;
        }
        const int next = openat(fd_, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            *error = "cannot use the folder " + shown +
                     (errno == ELOOP || errno == ENOTDIR ? ": a symbolic link or a file is in the way"
                                                         : ": " + std::string(std::strerror(errno)));
            return false;
        }
        close(fd_);
        fd_ = next;
        path_ = shown;
        return true;
    }

    std::string Describe(const std::string& name) const { return path_ + "/" + name; }

    bool NewFile(const std::string& name, std::string* error) {
        struct stat st;
        if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(st.st_mode)) {
                *error = Describe(name) + " exists and is not a regular file (a symbolic link?)";
                return false;
            }
            // Removed rather than truncated: a hard link must not carry the
            // write to a file outside the folder.
            if (unlinkat(fd_, name.c_str(), 0) != 0) {
                *error = "cannot replace " + Describe(name) + ": " + std::strerror(errno);
                return false;
            }
        }
        file_ = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (file_ < 0) {
            *error = "cannot create " + Describe(name) + ": " + std::strerror(errno);
            return false;
        }
        name_ = name;
        return true;
    }

    bool Write(const uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t n = write(file_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    bool CloseFile(bool keep, uint16_t dosDate, uint16_t dosTime) {
        if (keep && IsValidDosDateTime(dosDate, dosTime)) {
            struct timespec times[2];
            times[0].tv_sec = static_cast<time_t>(DosDateTimeToUnix(dosDate, dosTime));
            times[0].tv_nsec = 0;
            times[1] = times[0];
            futimens(file_, times);
        }
        const bool closed = close(file_) == 0;
        file_ = -1;
        if (!keep) unlinkat(fd_, name_.c_str(), 0);
        return closed;
    }

private:
    int fd_ = -1;
    int file_ = -1;
    std::string path_;
    std::string name_;
};

#endif

}  // namespace

struct ExtractFolder::State {
    FolderImpl folder;
};

ExtractFolder::ExtractFolder() : state_(new State) {}
ExtractFolder::~ExtractFolder() = default;

bool ExtractFolder::OpenRoot(const std::string& dir, std::string* error) {
    return state_->folder.OpenRoot(dir, error);
}

bool ExtractFolder::Enter(const std::string& part, std::string* error) {
    return state_->folder.Enter(part, error);
}

std::string ExtractFolder::Describe(const std::string& name) const {
    return state_->folder.Describe(name);
}

bool ExtractFolder::NewFile(const std::string& name, std::string* error) {
    return state_->folder.NewFile(name, error);
}

bool ExtractFolder::Write(const uint8_t* data, size_t size) { return state_->folder.Write(data, size); }

bool ExtractFolder::CloseFile(bool keep, uint16_t dosDate, uint16_t dosTime) {
    return state_->folder.CloseFile(keep, dosDate, dosTime);
}

}  // namespace sfx::pack
