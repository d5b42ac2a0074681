/*
 * Works by full path: path_ is the only record of the current folder, with no handle held on it,
 * and Enter and NewFile join the next name to it and ask for its attributes before use. The order
 * is OpenRoot, then Enter for each part, then NewFile, Write and CloseFile for one file at a time.
 */
#include "pack/sys/extract_folder.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace sfx::pack {

namespace {

std::string LastError() {
    return std::system_category().message(static_cast<int>(GetLastError()));
}

// Read as UTF-8; a path built straight from the string would be read in the system's code page.
fs::path Wide(const std::string& utf8) { return fs::u8path(utf8); }

}  // namespace

ExtractFolder::~ExtractFolder() {
    std::string ignored;
    if (file_ != nullptr) CloseFile(false, nullptr, &ignored);
}

bool ExtractFolder::OpenRoot(const std::string& dir, std::string* error) {
    std::error_code ec;
    fs::create_directories(Wide(dir), ec);
    // create_directories also returns false for a folder that was there already, so this test
    // decides instead.
    if (!fs::is_directory(Wide(dir), ec)) {
        *error = "cannot create the folder " + dir + ": " +
                 (ec ? ec.message() : std::string("a file is in the way"));
        return false;
    }
    path_ = dir;
    return true;
}

bool ExtractFolder::Enter(const std::string& part, std::string* error) {
    const fs::path next = Wide(path_) / Wide(part);
    DWORD a = GetFileAttributesW(next.c_str());
    if (a == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(next.c_str(), nullptr)) {
        *error = "cannot create the folder " + next.u8string() + ": " + LastError();
        return false;
    }
    // Asked again, so that a folder just made and one found are held to the same test.
    a = GetFileAttributesW(next.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        *error = "cannot use the folder " + next.u8string() + ": " + LastError();
        return false;
    }
    // A junction has the directory attribute too, so testing that one alone would let it through.
    if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *error = "cannot use the folder " + next.u8string() + ": a link or a file is in the way";
        return false;
    }
    path_ = next.u8string();
    return true;
}

std::string ExtractFolder::Describe(const std::string& name) const {
    return (Wide(path_) / Wide(name)).u8string();
}

bool ExtractFolder::NewFile(const std::string& name, std::string* error) {
    const fs::path file = Wide(path_) / Wide(name);
    const DWORD a = GetFileAttributesW(file.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
        if ((a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            *error = file.u8string() + " exists and is a link or a folder";
            return false;
        }
        // A read-only file could not be deleted without this. Neither result is looked at: if the
        // old file is still there, CREATE_NEW below fails and gives the reason.
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
    }
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = "cannot create " + file.u8string() + ": " + LastError();
        return false;
    }
    file_ = h;
    name_ = name;
    return true;
}

bool ExtractFolder::Write(const uint8_t* data, size_t size, std::string* error) {
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so larger data goes in pieces of 1 GiB: 2.5 GiB as 1, 1
        // and 0.5.
        const DWORD piece = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
        if (!WriteFile(file_, data, piece, &written, nullptr) || written != piece) {
            *error = "cannot write " + Describe(name_) + ": " + LastError();
            return false;
        }
        data += piece;
        size -= piece;
    }
    return true;
}

bool ExtractFolder::CloseFile(bool keep, const std::tm* localTime, std::string* error) {
    if (keep && localTime != nullptr) {
        SYSTEMTIME st = {};
        st.wYear = static_cast<WORD>(localTime->tm_year + 1900);
        st.wMonth = static_cast<WORD>(localTime->tm_mon + 1);
        st.wDay = static_cast<WORD>(localTime->tm_mday);
        st.wHour = static_cast<WORD>(localTime->tm_hour);
        st.wMinute = static_cast<WORD>(localTime->tm_min);
        st.wSecond = static_cast<WORD>(localTime->tm_sec);
        FILETIME local, utc;
        // Fields that form no valid date fail here, and the file keeps the time it was written.
        if (SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc)) {
            SetFileTime(file_, &utc, &utc, &utc);
        }
    }
    // Closed before the removal below: the file was opened without sharing, so it could not be
    // deleted by name while open.
    const bool closed = CloseHandle(file_) != 0;
    if (!closed) *error = "cannot write " + Describe(name_) + ": " + LastError();
    file_ = nullptr;
    if (!keep) DeleteFileW((Wide(path_) / Wide(name_)).c_str());
    return closed;
}

}  // namespace sfx::pack
