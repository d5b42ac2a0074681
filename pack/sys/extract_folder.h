// A folder below the extraction folder, entered part by part, and the files
// created in it. Nothing is followed out of it: on POSIX each part is opened
// relative to its parent without following symbolic links
// (extract_folder_posix.cpp); on Windows each part is checked not to be a
// reparse point (a symbolic link or junction) before it is used
// (extract_folder_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace sfx::pack {

class ExtractFolder {
public:
    ExtractFolder() = default;
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;

    // Creates the extraction folder (and its parents) where missing.
    bool OpenRoot(const std::string& dir, std::string* error);
    // Creates the part below the current folder where missing, and enters it.
    bool Enter(const std::string& part, std::string* error);
    // The path of name in the current folder, for messages.
    std::string Describe(const std::string& name) const;
    // Creates the file anew; an existing regular file is removed first (so
    // that a hard link does not carry the write elsewhere); a link or folder
    // in its place is refused.
    bool NewFile(const std::string& name, std::string* error);
    // Appends to the file; *error names it and the system's reason (a full
    // disk, say).
    bool Write(const uint8_t* data, size_t size, std::string* error);
    // Closes the file: kept, with localTime (when given) as its modification
    // time, or removed. *error as for Write.
    bool CloseFile(bool keep, const std::tm* localTime, std::string* error);

private:
    std::string path_;  // of the current folder
    std::string name_;  // of the file being written
#ifdef _WIN32
    void* file_ = nullptr;  // a HANDLE; null when none is open
#else
    int folder_ = -1;  // the current folder, open
    int file_ = -1;
#endif
};

}  // namespace sfx::pack
