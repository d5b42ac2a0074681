// A scratch folder for one test: made fresh below the system's temporary
// folder, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace sfx::test {

class ScratchDir {
public:
    // tag becomes part of the folder's name, to tell the tests' folders apart.
    explicit ScratchDir(const char* tag = "test");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder without a closing separator (UTF-8).
    const std::string& path() const { return path_; }
    // The folder with a closing separator, as TEMP is usually set.
    std::string dirPath() const;
    // path() joined with a relative path; on Windows forward slashes in it
    // become backslashes. Dots and doubled separators are kept as given.
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// The operating system's path separator.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace sfx::test
