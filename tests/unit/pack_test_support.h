// Support for the packer's tests: a minimal stub image, temporary folders and
// small file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/installer.h"

namespace sfx::pack::testing {

// A minimal PE32+ image whose only section holds a resource directory with
// the 422-byte all-zero configuration block placeholder (type 1024, name
// "MYRESOURCE", one language), as the real stub carries it.
std::vector<uint8_t> MakeFakeStub();

// A folder below the system's temporary folder, removed with everything in
// it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() joined with a relative path given with slashes.
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// Writes bytes to path (UTF-8), creating the folders on the way.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// The last-write time as seconds since 1970 UTC.
int64_t ModificationTime(const std::string& path);

// Deterministic test content: compressible text and incompressible bytes.
std::vector<uint8_t> TextContent(size_t size, uint32_t seed);
std::vector<uint8_t> RandomContent(size_t size, uint32_t seed);

// An installer in memory, made with AssembleInstaller from the fake stub, and
// where its configuration block lies.
struct BuiltInstaller {
    std::vector<uint8_t> bytes;
    size_t blockOffset = 0;
};
BuiltInstaller BuildInstaller(const InstallerSettings& settings,
                              const std::vector<RecordSpec>& records);
// A record holding one file packed the way sfxpack packs it.
RecordSpec MakeRecord(const std::string& name, const std::vector<uint8_t>& content);

}  // namespace sfx::pack::testing
