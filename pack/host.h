// The packer's calls of the operating system, in one place: the files of its
// domain call these and carry no #ifdef _WIN32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sfx::pack {

// Used by extract

// A folder below the extraction folder, entered part by part. Nothing is
// followed out of it: on POSIX each part is opened relative to its parent
// without following symbolic links; on Windows each part is checked not to
// be a reparse point (a symbolic link or junction) before it is used.
class ExtractFolder {
public:
    ExtractFolder();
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
    bool Write(const uint8_t* data, size_t size);
    // Closes the file: kept with the MS-DOS date and time as local time,
    // or removed.
    bool CloseFile(bool keep, uint16_t dosDate, uint16_t dosTime);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sfx::pack
