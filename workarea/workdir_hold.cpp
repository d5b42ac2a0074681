#include "workarea/workdir_hold.h"

#include "win32/path_helpers.h"
#include "win32/relative_file.h"
#include "win32/wide_path.h"
#include "workarea/workdir.h"

namespace sfx {

namespace {

// Directories open only with backup semantics; a link is opened as itself.
constexpr DWORD kDirectoryAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// workDir without its closing backslash: a directory handle is opened by the
// directory's own name.
bool DirName(const char* workDir, char* out) {
    if (lstrlenA(workDir) >= static_cast<int>(kWorkDirSize)) return false;
    lstrcpynA(out, workDir, kWorkDirSize);
    RemoveBackslash(out);
    return true;
}

// Opens dir as itself and returns the handle when it is the directory that
// held describes and no link; an invalid handle otherwise.
FileHandle OpenSameDirectory(const char* dir, const BY_HANDLE_FILE_INFORMATION& held,
                             DWORD access,
                             DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) {
    FileHandle named(CreateFileW(WidePath(dir).get(), access, share, nullptr, OPEN_EXISTING, kDirectoryAsItself,
                                 nullptr));
    BY_HANDLE_FILE_INFORMATION found;
    if (!named.valid() || !GetFileInformationByHandle(named.get(), &found) ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        found.dwVolumeSerialNumber != held.dwVolumeSerialNumber ||
        found.nFileIndexHigh != held.nFileIndexHigh || found.nFileIndexLow != held.nFileIndexLow) {
        return FileHandle();
    }
    return named;
}

}  // namespace

FileHandle HoldWorkDir(const char* workDir) {
    char dir[kWorkDirSize];
    if (!DirName(workDir, dir)) return FileHandle();
    // Traverse too: files are made relative to the hold.
    return FileHandle(CreateFileW(WidePath(dir).get(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, kDirectoryAsItself, nullptr));
}

bool WorkDirIsHeld(const FileHandle& hold, const char* workDir) {
    char dir[kWorkDirSize];
    BY_HANDLE_FILE_INFORMATION held;
    return hold.valid() && GetFileInformationByHandle(hold.get(), &held) && DirName(workDir, dir) &&
           OpenSameDirectory(dir, held, FILE_READ_ATTRIBUTES).valid();
}

bool RemoveHeldWorkDir(FileHandle& hold, const char* workDir) {
    char dir[kWorkDirSize];
    BY_HANDLE_FILE_INFORMATION held;
    const bool known = hold.valid() && DirName(workDir, dir) &&
                       GetFileInformationByHandle(hold.get(), &held);
    hold.Close();
    if (!known) return true;
    bool removed = false;
    {
        // Gone when the handle closes; refused when it is not empty.
        const FileHandle directory = OpenSameDirectory(dir, held, DELETE | FILE_READ_ATTRIBUTES);
        if (!directory.valid()) return true;  // the name is someone else's now
        removed = DeleteWhenClosed(directory.get());
    }
    if (removed) return true;
    // Not empty (a file still in use): held again, once shown to be the same
    // folder, for a later attempt.
    hold = OpenSameDirectory(dir, held, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE);
    return false;
}

}  // namespace sfx
