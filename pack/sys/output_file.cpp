/*
 * Writes an output through a temporary file beside it and renames that over the final name at the
 * end. Create checks the path, opens the temporary file and sets the interrupt guard; Write,
 * WriteAt, ReadAt and Seek then work on the open stream, and Commit ends it. A non-null file_
 * means that the temporary file is still open and uncommitted, which is what the destructor goes
 * by. After Commit, successful or not, the stream is gone and must not be used.
 */
#include "pack/sys/output_file.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "pack/sys/file.h"

namespace fs = std::filesystem;

namespace sfx::pack {

namespace {

// A bare name such as setup.bin has an empty parent path, which would fail the folder check, so it
// becomes the current folder.
fs::path FolderOf(const std::string& path) {
    fs::path folder = fs::u8path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

bool CheckOutputPath(const std::string& path, std::string* error) {
    std::error_code ec;
    const fs::path folder = FolderOf(path);
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (ec || !fs::is_directory(folderStatus)) {
        *error = "cannot write " + path + ": " +
                 (ec ? "its folder " + folder.u8string() + ": " + ec.message()
                     : folder.u8string() + " is not a folder");
        return false;
    }
    const fs::file_status st = fs::status(fs::u8path(path), ec);
    // A missing output is the normal case, so that one error passes. status follows links: a link
    // to a regular file is accepted as well.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        *error = "cannot write " + path + ": " + ec.message();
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

std::FILE* CreateFileBeside(const std::string& path, std::string* tempPath, std::string* error) {
    const fs::path folder = FolderOf(path);
    const std::wstring base = L"." + fs::u8path(path).filename().wstring() + L".sfxpack-";
    // CREATE_NEW fails when the name is taken, and just that error moves on to the next number;
    // any other failure ends the search at once.
    for (unsigned i = 0; i < 1000; ++i) {
        const std::wstring name = base + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(i);
        const fs::path temp = folder / name;
        // Shared for deletion, so that an interrupt can remove it while open.
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            *error = "cannot write " + path + ": " +
                     std::system_category().message(static_cast<int>(GetLastError()));
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
        std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "w+b");
        if (file == nullptr) {
            // Once _open_osfhandle succeeds, the descriptor owns the handle and closing it closes
            // both; before that, the handle must be closed itself.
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
    // mkstemp writes the name it chose over the six X's, so name must be a writable buffer and
    // afterwards holds the real path.
    const int fd = mkstemp(&name[0]);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + SystemReason();
        return nullptr;
    }
    // mkstemp makes the file private; the installer gets the usual
    // permissions, as a file created by open would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
        *error = "cannot write " + path + ": " + SystemReason();
        // The message is built first, because close and unlink may change errno.
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    *tempPath = name;
    return file;
}

#endif


OutputFile::~OutputFile() {
    // Reached with an open file when Commit was not called. The guard is a member and goes after
    // this body, so it stays armed until the temporary file is removed.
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
    // setvbuf must come before any other operation on the stream; the buffer is 1 MiB.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string* error) {
    // With size 0, data is not touched and may be null. Output is buffered, so a full disk may
    // show up in a later call or in Commit.
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) return Fail("write", error);
    return true;
}

bool OutputFile::WriteAt(int64_t offset, const void* data, size_t size, std::string* error) {
    return Seek(offset, error) && Write(data, size, error);
}

bool OutputFile::ReadAt(int64_t offset, void* data, size_t size, std::string* error) {
    // C streams need a positioning call between writing and reading; this seek provides it. Going
    // back to Write after a read needs a Seek too.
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
    const bool closed = std::fclose(file_) == 0;
    // fclose ends the stream even when it fails, so the pointer is dropped at once to keep the
    // destructor from closing it again. The failure paths below must therefore remove the
    // temporary file themselves.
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
    // Disarmed after the rename: an interrupt before it still removes the temporary file, and one
    // just after it finds that name gone.
    interruptGuard_.reset();
    return true;
}

}  // namespace sfx::pack
