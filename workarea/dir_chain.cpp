#include "workarea/dir_chain.h"

#include <cstring>

#include "res/resource_ids.h"
#include "win32/path_helpers.h"
#include "win32/relative_file.h"
#include "win32/wide_path.h"

namespace sfx {

namespace {

constexpr char kProbeName[] = "p~~~~~~~.zxw";

// How a failed directory creation is taken.
enum class CreateError { NotFound, AccessDenied, Other };

CreateError ClassifyCreateError(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_NO_MORE_FILES:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return CreateError::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
        case ERROR_FAIL_I24:
        case ERROR_DRIVE_LOCKED:
        case ERROR_SEEK_ON_DEVICE:
        case ERROR_NOT_LOCKED:
        case ERROR_LOCK_FAILED:
            return CreateError::AccessDenied;
        default:
            break;
    }
    // Write protection, not ready, CRC, seek, sector, sharing and lock
    // violations and the rest of that block.
    if (code >= ERROR_WRITE_PROTECT && code <= ERROR_SHARING_BUFFER_EXCEEDED) {
        return CreateError::AccessDenied;
    }
    return CreateError::Other;
}

// IDS_CANNOT_CREATE_DIR, naming the directory that could not be made.
bool LevelFailed(Failure* failure, const char* levelPath) {
    Fail(failure, kOutcomeDirChainFailed, IDS_CANNOT_CREATE_DIR, levelPath);
    return false;
}

}  // namespace

void DeleteWorkFile(const char* path) {
    const FileHandle file(CreateFileW(WidePath(path).get(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const DWORD attributes = file.valid() ? AttributesOf(file.get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    // A read-only file refuses its deletion; its times stay as they are.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        SetTimesAndAttributes(file.get(), FILETIME(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
    }
    DeleteWhenClosed(file.get());
}

bool IsDirWritable(const char* dir) {
    char path[MAX_PATH];
    const size_t dirLength = std::strlen(dir);
    // Room for a backslash, the probe name and the terminator.
    if (dirLength + 1 + sizeof(kProbeName) > sizeof(path)) return false;
    std::memcpy(path, dir, dirLength + 1);
    AppendBackslash(path);
    std::strcat(path, kProbeName);
    const WidePath wide(path);
    HANDLE file = CreateFileW(wide.get(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    DeleteFileW(wide.get());
    return true;
}

bool ChainHasLink(const char* base, const char* chain, IsLinkFn isLink) {
    const size_t baseLength = std::strlen(base);
    if (baseLength >= MAX_PATH || std::strlen(chain) >= MAX_PATH) return true;
    char levelPath[2 * MAX_PATH];
    // The base itself first: a working directory swapped for a link leads
    // every level below it elsewhere.
    std::memcpy(levelPath, base, baseLength + 1);
    RemoveBackslash(levelPath);
    if (isLink(levelPath)) return true;
    for (int32_t n = 1;; ++n) {
        const int32_t k = FindNthChar(chain, '\\', n);
        if (k == 0) return false;
        std::memcpy(levelPath, base, baseLength);
        std::memcpy(levelPath + baseLength, chain, static_cast<size_t>(k));
        levelPath[baseLength + static_cast<size_t>(k)] = '\0';
        if (isLink(levelPath)) return true;
    }
}

bool CreateDirChainWith(const char* base, const char* chain, CreateDirectoryFn createDirectory,
                        Failure* failure, IsLinkFn isLink) {
    if (chain[0] == '\0') return true;
    const size_t baseLength = std::strlen(base);
    // Callers pass paths of at most 259 characters; anything longer cannot be
    // joined into a level path, so the base is named as what failed.
    if (baseLength >= MAX_PATH || std::strlen(chain) >= MAX_PATH) return LevelFailed(failure, base);
    for (int32_t n = 1;; ++n) {
        const int32_t k = FindNthChar(chain, '\\', n);
        if (k == 0) return true;
        const size_t levelLength = baseLength + static_cast<size_t>(k);
        // The level path is base followed by the chain's first k bytes. One
        // longer than kLevelPathSize allows is refused rather than cut; it is
        // joined in a bigger buffer so that the message can name it whole.
        char levelPath[2 * MAX_PATH];
        std::memcpy(levelPath, base, baseLength);
        std::memcpy(levelPath + baseLength, chain, static_cast<size_t>(k));
        levelPath[levelLength] = '\0';
        if (levelLength >= kLevelPathSize) return LevelFailed(failure, levelPath);

        if (createDirectory(levelPath, nullptr)) continue;
        const DWORD error = GetLastError();
        // What exists already is taken only when it is no link: a level that
        // leads elsewhere would put the record's file outside the working
        // directory.
        if (isLink(levelPath)) return LevelFailed(failure, levelPath);
        bool present = false;
        switch (ClassifyCreateError(error)) {
            case CreateError::NotFound:
                present = false;
                break;
            case CreateError::AccessDenied:
                // Some file systems refuse the creation of a directory that
                // exists; it counts when a file can be made inside it.
                present = IsDirWritable(levelPath);
                break;
            case CreateError::Other:
                present = true;  // already there, among others
                break;
        }
        if (!present) return LevelFailed(failure, levelPath);
    }
}

bool CreateDirChain(const char* base, const char* chain, Failure* failure) {
    return CreateDirChainWith(base, chain, CreateDirectoryUtf8, failure);
}

void RemoveDirChain(const char* base, const char* chain) {
    if (chain[0] == '\0' || ChainHasLink(base, chain)) return;
    const size_t baseLength = std::strlen(base);
    const size_t chainLength = std::strlen(chain);
    // Inputs that do not fit the path buffers name nothing this stub made.
    if (baseLength >= MAX_PATH || chainLength >= MAX_PATH) return;

    char baseKey[MAX_PATH];
    std::memcpy(baseKey, base, baseLength + 1);
    RemoveBackslash(baseKey);

    char workPath[MAX_PATH];
    char parent[MAX_PATH];
    char leaf[MAX_PATH];
    std::memcpy(workPath, chain, chainLength + 1);
    RemoveBackslash(workPath);
    SplitPath(workPath, parent, leaf, '\\');

    // A directory that is current somewhere in this process cannot go.
    SetCurrentDirectoryA("c:\\");

    char path[MAX_PATH];
    while (leaf[0] != '\0') {
        const size_t length = baseLength + std::strlen(parent) + std::strlen(leaf);
        if (length < sizeof(path)) {
            wsprintfA(path, "%s%s%s", base, parent, leaf);
            RemoveBackslash(path);
            if (lstrcmpiA(path, baseKey) != 0) {
                if (EndsWithChar(path, '\\')) path[std::strlen(path) - 1] = '\0';
                RemoveDirectoryW(WidePath(path).get());
            }
        }
        std::memcpy(workPath, parent, std::strlen(parent) + 1);
        RemoveBackslash(workPath);
        SplitPath(workPath, parent, leaf, '\\');
    }

    if (baseLength + std::strlen(parent) < sizeof(path)) {
        wsprintfA(path, "%s%s", base, parent);
        if (EndsWithChar(path, '\\')) path[std::strlen(path) - 1] = '\0';
        if (lstrcmpiA(path, baseKey) != 0) RemoveDirectoryW(WidePath(path).get());
    }
}

}  // namespace sfx
