#include "workarea/workdir.h"

#include <cstring>

#include "win32/own_image.h"
#include "win32/wide_path.h"
#include "workarea/workdir_access.h"

namespace sfx {

namespace {

constexpr char kNamePrefix[] = "~EXB";
// "~EXB" and four hex digits.
constexpr size_t kNameLength = 8;
// The last number tried; 0xFFFF never is.
constexpr unsigned kLastNumber = 0xFFFE;
// The longest base (with its closing backslash) that leaves room in WorkDir
// for the name, the closing backslash and the terminator.
constexpr size_t kMaxBaseLength = kWorkDirSize - 1 - kNameLength - 1;

UINT SystemDriveType(const char* root) { return GetDriveTypeA(root); }

// True when nothing of that name exists (as far as can be told).
bool NameIsFree(const char* path) {
    if (GetFileAttributesW(WidePath(path).get()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The stub's own file length, or false when it cannot be read.
bool OwnFileLength(uint64_t* length) {
    const FileHandle file = OpenOwnImage(nullptr, FILE_ATTRIBUTE_NORMAL);
    if (!file.valid()) return false;
    LARGE_INTEGER size;
    const BOOL ok = GetFileSizeEx(file.get(), &size);
    if (!ok || size.QuadPart < 0) return false;
    *length = static_cast<uint64_t>(size.QuadPart);
    return true;
}

// True when this process runs as SYSTEM. Asked only where GetTempPath2W
// exists (Windows 10 and later), so the token's pseudo handle serves.
bool RunsAsSystem() {
    static const uint8_t kSystemSid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
    // Room for SYSTEM's SID; a token whose user needs more is no SYSTEM's.
    union {
        TOKEN_USER user;
        uint8_t bytes[64];
    } info;
    DWORD length = 0;
    const HANDLE processToken = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
    if (!GetTokenInformation(processToken, TokenUser, &info, sizeof(info), &length)) return false;
    return std::memcmp(info.user.User.Sid, kSystemSid, sizeof(kSystemSid)) == 0;
}

// The system's own temporary folder when the stub runs as SYSTEM and the
// system offers one; empty otherwise.
void SystemOwnTemp(char* out, DWORD size) {
    out[0] = '\0';
    using GetTempPath2Fn = DWORD(WINAPI*)(DWORD, LPWSTR);
    auto getTempPath2 = reinterpret_cast<GetTempPath2Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTempPath2W")));
    if (getTempPath2 == nullptr || !RunsAsSystem()) return;
    wchar_t wide[MAX_PATH];
    const DWORD length = getTempPath2(MAX_PATH, wide);
    if (length == 0 || length >= MAX_PATH || !WideToUtf8(wide, out, size)) out[0] = '\0';
}

}  // namespace

const DriveQueries kSystemDriveQueries = {SystemDriveType, DriveFreeBytes, SystemOwnTemp,
                                          CreateDirectoryUtf8};

uint64_t DriveFreeBytes(const char* root) {
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters)) {
        return 0;
    }
    return static_cast<uint64_t>(freeClusters) * bytesPerSector * sectorsPerCluster;
}

bool TryWorkDirBase(const char* base, char* workDir, uint64_t requiredBytes,
                    const DriveQueries& queries) {
    // An absent or empty base (TEMP set to nothing) names no directory.
    if (base == nullptr || base[0] == '\0') return false;
    const size_t baseLength = std::strlen(base);
    if (baseLength > kMaxBaseLength) return false;

    char copy[MAX_PATH];
    std::memcpy(copy, base, baseLength + 1);
    // Only the last byte is looked at here, not the last character.
    size_t length = baseLength;
    if (copy[length - 1] != '\\') {
        if (length == kMaxBaseLength) return false;
        copy[length++] = '\\';
        copy[length] = '\0';
    }
    for (size_t i = 0; i < length; ++i) {
        if (copy[i] >= 'a' && copy[i] <= 'z') copy[i] = static_cast<char>(copy[i] - 'a' + 'A');
    }

    // Only a full path on a drive will do: its first three bytes name the
    // drive, and it stays the same directory when the current one changes.
    if (length < 3 || copy[0] < 'A' || copy[0] > 'Z' || copy[1] != ':' || copy[2] != '\\') {
        return false;
    }
    char root[4] = {copy[0], copy[1], copy[2], '\0'};
    if (queries.driveType(root) == DRIVE_REMOVABLE) return false;
    if (queries.freeBytes(root) < requiredBytes) return false;

    // Only a directory created here is taken: a name that exists already is
    // passed over for the next number.
    // Made closed to other users in the same call: there is no moment in
    // which it carries the base's own access list.
    // Field by field: an initialiser list holding an address becomes a
    // writable data section of its own in the executable.
    SECURITY_ATTRIBUTES closed;
    closed.nLength = sizeof(closed);
    closed.lpSecurityDescriptor = const_cast<uint8_t*>(kWorkDirDescriptor);
    closed.bInheritHandle = FALSE;
    const auto createDirectory =
        queries.createDirectory != nullptr ? queries.createDirectory : CreateDirectoryUtf8;
    char candidate[MAX_PATH];
    for (unsigned n = 0; n <= kLastNumber; ++n) {
        wsprintfA(candidate, "%s%s%04X", copy, kNamePrefix, n);
        if (createDirectory(candidate, &closed)) {
            wsprintfA(workDir, "%s\\", candidate);
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;
        // A free name that cannot be created means the base refuses new
        // directories (missing, read-only, denied): every other number would
        // fail the same way.
        if (NameIsFree(candidate)) return false;
    }
    return false;
}

bool ChooseWorkDirWith(char* workDir, const DriveQueries& queries) {
    workDir[0] = '\0';
    uint64_t requiredBytes = 0;
    if (!OwnFileLength(&requiredBytes)) return false;

    char systemTemp[MAX_PATH];
    systemTemp[0] = '\0';
    if (queries.systemTemp != nullptr) queries.systemTemp(systemTemp, sizeof(systemTemp));
    // Read wide: a TEMP whose name the ANSI code page cannot spell (a user's
    // profile name in another script) is still the user's TEMP.
    wchar_t wide[MAX_PATH];
    char temp[MAX_PATH];
    const DWORD tempLength = GetEnvironmentVariableW(L"TEMP", wide, MAX_PATH);
    // A value too long for the buffer would be too long for WorkDir as well.
    if (tempLength == 0 || tempLength >= MAX_PATH || !WideToUtf8(wide, temp, sizeof(temp))) {
        temp[0] = '\0';
    }
    const char* first = FirstWorkDirBase(systemTemp[0] != '\0', systemTemp, temp);
    if (TryWorkDirBase(first, workDir, requiredBytes, queries)) return true;
    if (first != temp && TryWorkDirBase(temp, workDir, requiredBytes, queries)) return true;

    char windowsDir[MAX_PATH];
    const UINT windowsLength = GetWindowsDirectoryW(wide, MAX_PATH);
    if (windowsLength == 0 || windowsLength >= MAX_PATH ||
        !WideToUtf8(wide, windowsDir, sizeof(windowsDir))) {
        return false;
    }
    return TryWorkDirBase(windowsDir, workDir, requiredBytes, queries);
}

bool ChooseWorkDir(char* workDir) { return ChooseWorkDirWith(workDir, kSystemDriveQueries); }

}  // namespace sfx
