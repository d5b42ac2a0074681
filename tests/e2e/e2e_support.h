// Support for the end-to-end tests: build installers with the pack library,
// run the stub under wine64 in a scratch folder, and read what it left.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "format/config_block.h"
#include "pack/installer.h"
#include "pack/zip_writer.h"

namespace sfx::test {

// Windows paths of the built programs.
std::string StubPath();                       // build/win64/sfxstub.exe
std::string FixturePath(const char* name);    // build/win64/fixtures/NAME.exe

// A fresh scratch folder, removed with everything in it at the end.
class ScratchDir {
public:
    explicit ScratchDir(const char* tag = "e2e");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // The folder with a closing backslash.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadFileBytes(const std::string& path);  // empty when missing
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
void MakeDirs(const std::string& path);
void RemoveTree(const std::string& path);
// Every file and folder below dir, relative, with backslashes, sorted;
// folders end in a backslash.
std::vector<std::string> ListTree(const std::string& dir);

// The stub image as built, with its placeholder block.
const std::vector<uint8_t>& StubImage();

// A record holding one file: name (prefix included) and content, time stamp.
pack::RecordSpec FileRecord(const std::string& name, const std::string& content,
                            uint16_t dosDate = 0x22A8, uint16_t dosTime = 0x709B,
                            bool store = false);

// Writes an installer from the stub, the settings and the records.
void WriteInstaller(const std::string& path, const pack::InstallerSettings& settings,
                    const std::vector<pack::RecordSpec>& records);

// The same installer bytes, for tests that alter them before writing.
std::vector<uint8_t> InstallerBytes(const pack::InstallerSettings& settings,
                                    const std::vector<pack::RecordSpec>& records);

// Rewrites the configuration block of an installer image as given.
void SetConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block);
// Reads it back (descrambled).
ConfigBlock GetConfigBlock(const std::vector<uint8_t>& image);

struct RunOptions {
    std::vector<std::string> args;     // appended to the command line as given
    std::string temp;                  // TEMP and TMP for the stub; empty: inherited
    std::vector<std::pair<std::string, std::string>> env;  // further variables
    std::string cwd;                   // current directory; empty: inherited
    DWORD timeoutMs = 120000;
};

struct RunResult {
    DWORD exitCode = 0;
    bool timedOut = false;
    DWORD elapsedMs = 0;
};

// A started stub process.
class StubProcess {
public:
    StubProcess(const std::string& exe, const RunOptions& options);
    ~StubProcess();
    StubProcess(const StubProcess&) = delete;
    StubProcess& operator=(const StubProcess&) = delete;
    bool started() const { return process_ != nullptr; }
    DWORD processId() const { return processId_; }
    HANDLE handle() const { return process_; }
    // Waits for the end (killing the process after the time-out).
    RunResult Wait(DWORD timeoutMs);
    bool Running() const;

private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    DWORD startTick_ = 0;
};

RunResult RunStub(const std::string& exe, const RunOptions& options);

// Silent-log helpers.
std::string LogLine(const std::string& text);  // text + CR LF

// The lines that the recorder wrote, as key=value pairs in order.
std::vector<std::pair<std::string, std::string>> ReadRecorderOutput(const std::string& path);
std::string RecorderValue(const std::vector<std::pair<std::string, std::string>>& lines,
                          const std::string& key);

// FILETIME of a local DOS date and time, converted to UTC as the stub does.
FILETIME DosToUtcFileTime(uint16_t dosDate, uint16_t dosTime);
bool GetFileTimes(const std::string& path, FILETIME* created, FILETIME* accessed,
                  FILETIME* written);

// The first working folder the stub makes below temp (with its closing
// backslash), upper-cased as the stub names it.
std::string FirstWorkDir(const std::string& temp);

// Bytes that do not compress, the same for the same seed.
std::string NoiseBytes(size_t size, uint32_t seed);

// The ~EXBnnnn working folders below temp.
std::vector<std::string> WorkDirsIn(const std::string& temp);

}  // namespace sfx::test
