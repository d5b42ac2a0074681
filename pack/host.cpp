#include "pack/host.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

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

}  // namespace sfx::pack
