// Scratch folders and environment for the working-area tests.
#pragma once

#include <windows.h>

#include <string>

namespace workarea_test {

// A fresh, uniquely named folder under the system temp path, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder without a closing backslash.
    const std::string& path() const { return path_; }
    // path() + "\\" + name.
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the test and restores it afterwards.
class EnvVar {
public:
    EnvVar(const char* name, const char* value);  // nullptr removes it
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
bool MakeDir(const std::string& path);
bool WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
// Deletes a file or a folder and all it holds.
void RemoveTree(const std::string& path);
// text with a to z upper-cased, every other byte as it was.
std::string UpperAscii(std::string text);

}  // namespace workarea_test
