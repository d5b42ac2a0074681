/*
 * Puts what differs between Windows and POSIX behind one set of functions that take and give paths
 * as UTF-8: listing a folder, writing the output file, cleaning up on an interrupt, and
 * extracting. CreateFileBeside makes a temporary file next to the output, RemoveOnInterrupt
 * deletes it if the process is interrupted, and RenameFile gives it its final name. The interrupt
 * state belongs to the whole process, so one RemoveOnInterrupt may live at a time. ExtractFolder
 * forwards to the platform's FolderImpl and is used in order: OpenRoot, Enter for each part,
 * NewFile, Write, CloseFile.
 */
#include "pack/host.h"

#include "pack/installer_reader.h"  // IsValidDosDateTime
#include "pack/source_tree.h"      // DosDateTimeToUnix

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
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
#include <signal.h>
#include <unistd.h>
#endif

#include "pack/installer_reader.h"  // IsValidDosDateTime
#include "pack/source_tree.h"       // DosDateTimeToUnix

namespace fs = std::filesystem;

namespace sfx::pack {

// Used by the packer and its command line.

std::FILE* OpenUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
    // Widens the mode char by char, which is right for ASCII modes such as "rb".
    const std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(fs::u8path(path).c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// Plain fseek takes a long, which has 32 bits on Windows and could not reach past 2 GiB. The
// offset counts from the start of the file.
bool SeekFile(std::FILE* file, int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Gives -1 when the position cannot be told.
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

// Follows links, so a symbolic link gives its target's time. On failure unixTime is left unchanged
// and errno holds the cause, which Add reports.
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

namespace {

std::string Reason(const std::error_code& ec) { return ec.message(); }

// Whether path (resolved) is root or lies below it (resolved).
bool Below(const fs::path& path, const fs::path& root) {
    // Compares part by part and not as text: /a/b lies below /a, but /ab does not, though its text
    // starts the same. The root counts as below itself.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Walks one folder of the tree; parts are the folder's parts below the root.
class TreeWalker {
public:
    // Keeps the pointers to walk and files, so both must outlive the walker.
    TreeWalker(const fs::path& resolvedRoot, FolderWalk* walk, std::vector<FoundFile>* files)
        : resolvedRoot_(resolvedRoot), walk_(walk), files_(files) {}

    // Walk and Entry call each other for nested folders and share one parts list. Each name is
    // pushed before Entry and popped after it, also on failure, so for sub/a.txt the list is sub,
    // a.txt when Add copies it. The entries come in the directory iterator's order, which is
    // unspecified.
    bool Walk(const fs::path& folder, std::vector<std::string>* parts, std::string* error) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            parts->push_back(it->path().filename().u8string());
            const bool ok = Entry(it->path(), parts, error);
            parts->pop_back();
            if (!ok) return false;
        }
        // The loop ends both after the last entry and on a read error; only ec tells the two
        // apart.
        if (ec) {
            *error = "cannot read " + folder.u8string() + ": " + Reason(ec);
            return false;
        }
        return true;
    }

private:
    bool Entry(const fs::path& path, std::vector<std::string>* parts, std::string* error) {
        // Asked before anything else, so an excluded folder is not entered and an excluded entry
        // that cannot be read causes no error.
        if (walk_->excluded && walk_->excluded(*parts)) return true;
        std::error_code ec;
        // Looks at the entry itself and does not follow a link. With status a link to a folder
        // would pass for a folder, and one that leads to its own parent would be walked again and
        // again.
        const fs::file_status st = fs::symlink_status(path, ec);
        if (ec) {
            *error = "cannot read " + path.u8string() + ": " + Reason(ec);
            return false;
        }
        if (fs::is_directory(st)) return Walk(path, parts, error);
        if (fs::is_regular_file(st)) return Add(path, *parts, error);
        if (fs::is_symlink(st)) return Link(path, *parts, error);
        Skip(path, "a special file (FIFO, socket or device)");
        return true;
    }

    // A link to a regular file inside the folder is packed under the link's
    // name; every other link is skipped.
    bool Link(const fs::path& path, const std::vector<std::string>& parts, std::string* error) {
        std::error_code ec;
        // Resolves the whole chain of links. It fails when the target is missing or the links form
        // a loop, and that is a skip, not an error.
        const fs::path target = fs::canonical(path, ec);
        if (ec) {
            Skip(path, "a symbolic link that leads nowhere");
            return true;
        }
        // Both sides are resolved here. If the folder was given through a link, its unresolved
        // path would make targets inside it look as if they lay outside.
        if (!Below(target, resolvedRoot_)) {
            Skip(path, "a symbolic link that leads out of the folder");
            return true;
        }
        const fs::file_status st = fs::status(target, ec);
        if (!ec && fs::is_regular_file(st)) return Add(path, parts, error);
        Skip(path, fs::is_directory(st) ? "a symbolic link to a folder"
                                        : "a symbolic link to a special file");
        return true;
    }

    bool Add(const fs::path& path, const std::vector<std::string>& parts, std::string* error) {
        FoundFile f;
        f.path = path.u8string();
        f.parts = parts;
        std::error_code ec;
        f.size = fs::file_size(path, ec);
        // For a link both values are the target's, as file_size and ModificationTime follow links.
        // The reason comes from ec when file_size failed, otherwise from errno.
        if (ec || !ModificationTime(f.path, &f.modified)) {
            *error = "cannot read " + f.path + ": " + (ec ? Reason(ec) : SystemReason());
            return false;
        }
        files_->push_back(std::move(f));
        return true;
    }

    // Leaves a note for the caller and lets the walk go on.
    void Skip(const fs::path& path, const char* what) {
        walk_->skipped.push_back(path.u8string() + " is " + what + ": not packed");
    }

    const fs::path resolvedRoot_;
    FolderWalk* walk_;
    std::vector<FoundFile>* files_;
};

}  // namespace

// The walk starts from the folder as given, so that paths and messages keep that spelling; the
// resolved path serves only to judge links. Both results are emptied just before the walk, so a
// failure in the checks above it leaves them as they were.
bool ListFolderTree(const std::string& dir, FolderWalk* walk, std::vector<FoundFile>* files,
                    std::string* error) {
    std::error_code ec;
    const fs::path root = fs::u8path(dir);
    const fs::file_status st = fs::status(root, ec);
    if (ec) {
        *error = "cannot read " + dir + ": " + Reason(ec);
        return false;
    }
    if (!fs::is_directory(st)) {
        *error = dir + " is not a folder: give the folder whose files are to be packed";
        return false;
    }
    const fs::path resolved = fs::canonical(root, ec);
    if (ec) {
        *error = "cannot read " + dir + ": " + Reason(ec);
        return false;
    }
    files->clear();
    walk->skipped.clear();
    std::vector<std::string> parts;
    return TreeWalker(resolved, walk, files).Walk(root, &parts, error);
}

bool IsInsideFolder(const std::string& path, const std::string& dir) {
    std::error_code ec;
    const fs::path resolvedDir = fs::canonical(fs::u8path(dir), ec);
    if (ec) return false;
    // The path need not exist yet: weakly_canonical resolves the part that does and appends the
    // rest. So /src/new/out.exe is inside /src before the folder new is made.
    const fs::path resolvedPath = fs::weakly_canonical(fs::absolute(fs::u8path(path), ec), ec);
    return !ec && Below(resolvedPath, resolvedDir);
}

namespace {

// A bare name such as out.exe has no parent path, and its folder is the current one.
fs::path FolderOf(const std::string& path) {
    fs::path folder = fs::u8path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

// Accepts a path whose folder exists and which is either free or a regular file. It creates
// nothing, so writing can still fail later, for instance for lack of permission.
bool CheckOutputPath(const std::string& path, std::string* error) {
    std::error_code ec;
    const fs::path folder = FolderOf(path);
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (ec || !fs::is_directory(folderStatus)) {
        *error = "cannot write " + path + ": " +
                 (ec ? "its folder " + folder.u8string() + ": " + Reason(ec)
                     : folder.u8string() + " is not a folder");
        return false;
    }
    const fs::file_status st = fs::status(fs::u8path(path), ec);
    // A missing file is fine, since the name is then free; any other cause is an error.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        *error = "cannot write " + path + ": " + Reason(ec);
        return false;
    }
    if (!ec && !fs::is_regular_file(st)) {
        *error = "cannot write " + path + ": it exists and is " +
                 (fs::is_directory(st) ? "a folder" : "not a regular file") +
                 "; give the name of the installer to write";
        return false;
    }
    return true;
}

#ifdef _WIN32

// The file is made in the output's own folder, so that the later rename stays on one volume. The
// name joins the process ID, the tick count and a counter. The caller owns the stream, and
// tempPath is set only on success.
std::FILE* CreateFileBeside(const std::string& path, std::string* tempPath, std::string* error) {
    const fs::path folder = FolderOf(path);
    const std::wstring base = L"." + fs::u8path(path).filename().wstring() + L".sfxpack-";
    for (unsigned i = 0; i < 1000; ++i) {
        const std::wstring name = base + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(i);
        const fs::path temp = folder / name;
        // Shared for deletion, so that an interrupt can remove it while open.
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // CREATE_NEW refuses a name that is taken. Only then is the next counter value tried;
            // any other failure would come back with each name, so it ends the search.
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            *error = "cannot write " + path + ": " +
                     std::system_category().message(static_cast<int>(GetLastError()));
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
        std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "w+b");
        if (file == nullptr) {
            // Once _open_osfhandle has succeeded, the descriptor owns the handle and _close closes
            // both. CloseHandle is right only while there is no descriptor.
            if (fd < 0) CloseHandle(h); else _close(fd);
            DeleteFileW(temp.c_str());
            *error = "cannot write " + path + ": " + SystemReason();
            return nullptr;
        }
        *tempPath = temp.u8string();
        return file;
    }
    *error = "cannot write " + path + ": no free temporary name in its folder";
    return nullptr;
}

#else

std::FILE* CreateFileBeside(const std::string& path, std::string* tempPath, std::string* error) {
    const fs::path folder = FolderOf(path);
    std::string name =
        (folder / ("." + fs::path(path).filename().string() + ".sfxpack-XXXXXX")).string();
    // mkstemp puts the real name in place of the six X, so it needs a writable buffer, and name
    // holds the file's path afterwards.
    const int fd = mkstemp(&name[0]);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + SystemReason();
        return nullptr;
    }
    // mkstemp makes the file private; the installer gets the usual
    // permissions, as a file created by open would.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
        *error = "cannot write " + path + ": " + SystemReason();
        // The message is built before close and unlink, as both may change errno.
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    *tempPath = name;
    return file;
}

#endif

// The interrupt handler reaches only this process-wide state: the path as a
// fixed buffer, set before the handler is armed.
namespace {

#ifdef _WIN32
wchar_t gInterruptPath[32768];
#else
char gInterruptPath[4096];
#endif
// A signal cannot interrupt a write to this type halfway, so the handler sees either 0 or 1.
volatile std::sig_atomic_t gInterruptArmed = 0;

#ifdef _WIN32

BOOL WINAPI ConsoleInterrupt(DWORD) {
    if (gInterruptArmed) DeleteFileW(gInterruptPath);
    return FALSE;  // the default handler ends the process
}

#else

// The places here match those in gPreviousActions. A further signal needs a larger array there and
// a higher bound in the two loops that count to 3.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPreviousActions[3];

// Calls only functions that POSIX allows in a signal handler. The signal is blocked while its
// handler runs, so raise leaves it pending and the default action ends the process on return. The
// parent process thus sees an end by that signal and not a normal exit.
void OnInterrupt(int signal) {
    if (gInterruptArmed) unlink(gInterruptPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#endif

}  // namespace

// A path too long for the buffer arms nothing, and the destructor then has nothing to undo.
// Otherwise the order is path, flag, handler, so the handler cannot run before the path is
// complete.
RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path) {
#ifdef _WIN32
    const std::wstring wide = fs::u8path(path).wstring();
    if (wide.size() >= sizeof(gInterruptPath) / sizeof(gInterruptPath[0])) return;
    wcscpy(gInterruptPath, wide.c_str());
    gInterruptArmed = 1;
    SetConsoleCtrlHandler(ConsoleInterrupt, TRUE);
#else
    // The closing zero needs room too: 4095 bytes fit, 4096 do not.
    if (path.size() >= sizeof(gInterruptPath)) return;
    std::memcpy(gInterruptPath, path.c_str(), path.size() + 1);
    gInterruptArmed = 1;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &action, &gPreviousActions[i]);
#endif
}

#ifdef _WIN32
// Console events on Windows arrive on a thread of their own and there is no signal mask to set, so
// the class does nothing here.
InterruptsHeld::InterruptsHeld() {}
InterruptsHeld::~InterruptsHeld() {}
#else
// Blocks the three signals for the calling thread and keeps its former mask in saved_. Threads
// started while the object lives inherit the block, so the signals are then handled on a thread
// that does not hold them.
InterruptsHeld::InterruptsHeld() {
    static_assert(sizeof(sigset_t) <= sizeof(saved_) && alignof(sigset_t) <= 16,
                  "a signal mask fits");
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kInterruptSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

// Restores the former mask instead of unblocking the three signals, so one that was blocked before
// stays blocked and nested objects work.
InterruptsHeld::~InterruptsHeld() {
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}
#endif

// Ends the guard and puts the former handlers back. The file itself is not touched: renaming or
// removing it is up to the caller.
RemoveOnInterrupt::~RemoveOnInterrupt() {
    if (!gInterruptArmed) return;
#ifdef _WIN32
    SetConsoleCtrlHandler(ConsoleInterrupt, FALSE);
#else
    for (size_t i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &gPreviousActions[i], nullptr);
#endif
    gInterruptArmed = 0;
}

// Follows links; a path that is missing or cannot be read gives false.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

// Compares the files and not their names, so two spellings of a path, or two hard links to one
// file, are the same. False when either cannot be looked up.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(fs::u8path(a), fs::u8path(b), ec) && !ec;
}

// Replaces a file that already has the new name.
bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(fs::u8path(from), fs::u8path(to), ec);
    if (ec) {
        *error = "cannot write " + to + ": " + ec.message();
        return false;
    }
    return true;
}

// Failures are ignored, a missing file among them, so it suits clean-up after another error.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(fs::u8path(path), ec);
}

// Fills the caller's tm and not the shared buffer of plain localtime. The two variants take their
// arguments in opposite order and report failure differently.
bool LocalTime(int64_t unixTime, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
#ifdef _WIN32
    return localtime_s(out, &t) == 0;
#else
    return localtime_r(&t, out) != nullptr;
#endif
}

bool UtcTime(int64_t unixTime, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
#ifdef _WIN32
    return gmtime_s(out, &t) == 0;
#else
    return gmtime_r(&t, out) != nullptr;
#endif
}

// False means that the variable is not set, and value is then left unchanged.
bool EnvironmentVariable(const char* name, std::string* value) {
#ifdef _WIN32
    const std::wstring wide(name, name + std::strlen(name));
    const wchar_t* v = _wgetenv(wide.c_str());
    if (v == nullptr) return false;
    *value = fs::path(v).u8string();
#else
    const char* v = std::getenv(name);
    if (v == nullptr) return false;
    *value = v;
#endif
    return true;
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
    // A length of MAX_PATH means that the path was cut off, so it counts as a failure just as 0
    // does.
    if (n == 0 || n >= MAX_PATH) return ".";
    return fs::path(path).parent_path().u8string();
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
#endif
}

// Gives the arguments as UTF-8 without the program's name. On Windows argv is in the ANSI code
// page and loses characters outside it, so the wide command line is split instead.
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
    // Lets the console show the program's UTF-8 output as it is meant.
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
        // Whether a folder is there now decides, not the result of creating it, so one that
        // existed before is fine.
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
            // The second look shows whether the folder exists now, whoever made it, so the result
            // of CreateDirectoryW is not needed.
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
            // DeleteFileW refuses a read-only file, hence the reset of its attributes. If the file
            // stays all the same, CREATE_NEW below fails and reports it.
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
            // WriteFile takes a 32-bit count, so data goes out in pieces of at most 1 GiB: 2.5 GiB
            // as 1, 1 and 0.5.
            const DWORD piece = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
            if (!WriteFile(handle_, data, piece, &written, nullptr) || written != piece) return false;
            data += piece;
            size -= piece;
        }
        return true;
    }

    // A DOS time is local time without a zone, so it is turned into UTC first; if that fails, the
    // file keeps its time of writing. The handle was opened without sharing and must be closed
    // before the file can be deleted.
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
        // A file still open here was not finished, so it is removed.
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
        // The folder given may itself be a symbolic link; only the parts below it, opened in
        // Enter, may not.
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
        // A name that exists is no error yet: openat finds out whether it is a real folder.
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
        // The parent is closed only once the child is open, so after a failure fd_ still holds the
        // parent. NewFile takes names relative to fd_.
        close(fd_);
        fd_ = next;
        path_ = shown;
        return true;
    }

    std::string Describe(const std::string& name) const { return path_ + "/" + name; }

    bool NewFile(const std::string& name, std::string* error) {
        struct stat st;
        // Describes a link itself and not its target, so a link is refused as not regular.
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
        // O_EXCL makes this fail if the name has been taken again since the check above, instead
        // of opening what is there.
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
            // write may take only part of the data, or stop for a signal before taking any, so the
            // loop carries on with the rest. A result of 0 counts as failure, or the loop might
            // not end.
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
            // Sets the access and the modification time through the descriptor, so it must come
            // before close. A time that cannot be set is not reported.
            futimens(file_, times);
        }
        // Some file systems report a failed write only at close, so its result goes back to the
        // caller.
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

// Holds the platform's FolderImpl. The methods below only forward to it, so both variants of that
// class must offer the same methods.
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
