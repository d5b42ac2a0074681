// Small file helpers for tests, on std::filesystem. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::test {

// Writes the bytes, replacing the file and making its folders on the way.
// A failure is reported to the running test, and returned.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteBytes(const std::string& path, const std::string& bytes);
bool WriteText(const std::string& path, const std::string& text);

// The whole file; empty when it is missing.
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

// Exists: a file or folder (or a link, even a broken one) is there.
bool Exists(const std::string& path);
bool FileExists(const std::string& path);  // a file, not a folder
bool DirExists(const std::string& path);

// MakeDir makes one folder and fails when it is there or its parent is not;
// MakeDirs makes the whole chain and succeeds when it exists at the end.
bool MakeDir(const std::string& path);
bool MakeDirs(const std::string& path);

// Removes a file or a folder with all it holds, read-only files included.
void RemoveTree(const std::string& path);

// The last-write time as seconds since 1970 UTC; -1 when unknown.
int64_t ModificationTime(const std::string& path);

// Every file and folder below dir, relative, sorted; folders end in the
// separator. On Windows the names use backslashes.
std::vector<std::string> ListTree(const std::string& dir);

}  // namespace sfx::test
