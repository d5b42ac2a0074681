/*
 * Gives tests a private directory and temporary changes to environment variables, both undone by
 * destructors, plus small file helpers. The scratch directory is created under the temp path and
 * removed with all its contents by the recursive delete. The file helpers report failure through
 * their result or an empty string and don't throw.
 */
#include "workarea_support.h"

#include <cstring>
#include <fstream>
#include <sstream>


namespace workarea_test {

ScratchDir::ScratchDir() {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof(temp), temp);
    // On success the length excludes the terminator; a buffer that is too small yields the size
    // needed instead, so only a smaller length is usable.
    std::string base = length > 0 && length < sizeof(temp) ? std::string(temp, length) : "C:\\";
    if (base.back() != '\\') base += '\\';
    // Unique within this process and across the test processes that run at
    // the same time in one prefix.
    static unsigned counter = 0;
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::ostringstream name;
        name << base << "wa" << GetCurrentProcessId() << "_" << GetTickCount() << "_" << counter++;
        // Fails when the name exists, so success means the directory is new and ours. The counter
        // gives the next attempt another name.
        if (CreateDirectoryA(name.str().c_str(), nullptr)) {
            path_ = name.str();
            return;
        }
    }
}

ScratchDir::~ScratchDir() {
    // The path stays empty when every attempt failed, and then nothing may be deleted.
    if (!path_.empty()) RemoveTree(path_);
}

EnvVar::EnvVar(const char* name, const char* value) : name_(name) {
    // Windows limits a variable to 32767 characters, so this holds any value with its terminator.
    char old[32768];
    const DWORD length = GetEnvironmentVariableA(name, old, sizeof(old));
    if (length > 0 && length < sizeof(old)) {
        old_.assign(old, length);
        hadOld_ = true;
    } else if (length == 0 && GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
        hadOld_ = true;  // set but empty
    }
    // A null value removes the variable for the lifetime of the object.
    SetEnvironmentVariableA(name, value);
}

// Null removes a variable that did not exist before, while one that was set but empty gets its
// empty value back.
EnvVar::~EnvVar() { SetEnvironmentVariableA(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeDir(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool WriteTextFile(const std::string& path, const std::string& text) {
    // Binary keeps line ends as given, with no \n to \r\n translation.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that can't be opened adds nothing, so the result is empty, as for an empty file.
    text << in.rdbuf();
    return text.str();
}

void RemoveTree(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        return;
    }
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Following these entries would recurse into the same directory or its parent.
            if (std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0) {
                continue;
            }
            RemoveTree(path + "\\" + entry.cFileName);
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    // Removes only an empty directory, hence the contents first.
    RemoveDirectoryA(path.c_str());
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        // Independent of the locale: 'c' gives 99 - 97 + 65 = 67, 'C', and bytes outside a to z
        // stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace workarea_test
