/*
 * Supports tests that run stub executables as real child processes: it builds installer images,
 * provides scratch directories, starts the child and reads back what it left. A test can go from
 * FileRecord through WriteInstaller to RunStub, which wraps StubProcess, and then look at the
 * result with ListTree, ReadFileBytes or GetFileTimes. Directory paths are mostly joined by plain
 * concatenation, so they carry a closing backslash. Set-up problems are reported as GoogleTest
 * failures, and the helpers that return a value still return one.
 */
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pack/pe_resource.h"

namespace sfx::test {

namespace {

// A Unix path of the build tree as wine sees it: drive Z: is the root.
std::string WindowsPathOf(const std::string& unixPath) {
    std::string out = unixPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    // /build/x becomes Z:\build\x; a relative path gets no drive.
    if (!out.empty() && out[0] == '\\') out = "Z:" + out;
    return out;
}

// Adds each directory before its contents, with names relative to root: a file b in directory a
// gives "a\" and "a\b". The closing backslash is what tells callers a directory from a file. root
// must end in a backslash itself, because the search pattern is simply appended to it. A directory
// that cannot be searched adds nothing.
void ListInto(const std::string& root, const std::string& relative,
              std::vector<std::string>* out) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((root + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out->push_back(relative + name + "\\");
            ListInto(root, relative + name + "\\", out);
        } else {
            out->push_back(relative + name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// The environment block for a child: ours, with the overrides.
std::vector<char> EnvironmentBlock(const RunOptions& options) {
    std::vector<std::pair<std::string, std::string>> vars;
    char* block = GetEnvironmentStringsA();
    for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) {
        // Searching from the second character splits "=C:=C:\dir" into the name "=C:" and the
        // value "C:\dir".
        const char* eq = std::strchr(p + 1, '=');  // names may start with '='
        if (eq == nullptr) continue;
        vars.emplace_back(std::string(p, eq), std::string(eq + 1));
    }
    FreeEnvironmentStringsA(block);
    // Windows ignores case in variable names, so an override for "temp" replaces an inherited
    // "TEMP" instead of adding a second one.
    auto set = [&](const std::string& name, const std::string& value) {
        for (auto& v : vars) {
            if (lstrcmpiA(v.first.c_str(), name.c_str()) == 0) {
                v.second = value;
                return;
            }
        }
        vars.emplace_back(name, value);
    };
    if (!options.temp.empty()) {
        set("TEMP", options.temp);
        set("TMP", options.temp);
    }
    // Applied after options.temp, so an explicit TEMP or TMP here wins.
    for (const auto& e : options.env) set(e.first, e.second);
    std::vector<char> out;
    for (const auto& v : vars) {
        const std::string entry = v.first + "=" + v.second;
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back('\0');
    }
    // An empty string ends the block: two variables are laid out as A=1, zero, B=2, zero, zero.
    out.push_back('\0');
    return out;
}

}  // namespace

std::string StubPath() { return WindowsPathOf(SFX_BINARY_DIR "/sfxstub.exe"); }

std::string FixturePath(const char* name) {
    return WindowsPathOf(std::string(SFX_BINARY_DIR "/fixtures/") + name + ".exe");
}

ScratchDir::ScratchDir(const char* tag) {
    static int counter = 0;
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    // The counter moves on with each attempt, so a directory left by an earlier process with the
    // same ID is passed over, not reused.
    for (;;) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof(name), "%ssfx-%s-%lu-%d\\", base, tag,
                      static_cast<unsigned long>(GetCurrentProcessId()), counter++);
        if (CreateDirectoryA(name, nullptr)) {
            path_ = name;
            return;
        }
    }
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this function on failure, so nothing is written through a null
    // pointer; the calling test goes on.
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Binary mode keeps line ends as they are. A file that cannot be opened reads as empty, so a test
// that must tell the two apart needs FileExists as well.
std::string ReadFileBytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::string();
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void MakeDirs(const std::string& path) {
    // Starting at 3 skips the drive root. For "C:\a\b" the loop creates "C:\a" at i = 4 and
    // "C:\a\b" at i = 6. Levels that already exist make CreateDirectoryA fail, which is ignored.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
}

void RemoveTree(const std::string& path) {
    std::string dir = path;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    std::vector<std::string> entries;
    ListInto(dir, "", &entries);
    // Deepest first.
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& e : entries) {
        const std::string full = dir + e;
        // DeleteFileA refuses a read-only file, and extracted files may carry that attribute.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (e.back() == '\\') {
            RemoveDirectoryA(full.c_str());
        } else {
            DeleteFileA(full.c_str());
        }
    }
    RemoveDirectoryA(dir.c_str());
}

std::vector<std::string> ListTree(const std::string& dir) {
    std::string root = dir;
    if (!root.empty() && root.back() != '\\') root += '\\';
    std::vector<std::string> out;
    ListInto(root, "", &out);
    // The search order depends on the file system; sorting lets tests compare against a fixed
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

// The stub is read on first use and then shared by later calls. Callers get a const reference and
// must copy the image before changing it.
const std::vector<uint8_t>& StubImage() {
    static std::vector<uint8_t> image;
    if (image.empty()) {
        std::string error;
        if (!pack::LoadStub(StubPath(), &image, &error)) {
            ADD_FAILURE() << error;
        }
    }
    return image;
}

pack::RecordSpec FileRecord(const std::string& name, const std::string& content,
                            uint16_t dosDate, uint16_t dosTime, bool store) {
    pack::RecordSpec r;
    r.name = name;
    // The date goes in the low 16 bits and the time in the high ones: date 0x5A21 and time 0x6000
    // give 0x60005A21.
    r.dosDateTime = static_cast<uint32_t>(dosDate) | (static_cast<uint32_t>(dosTime) << 16);
    // The record keeps the whole name, while the archive member gets the last part only:
    // "dir\a.txt" is packed as "a.txt".
    const size_t slash = name.rfind('\\');
    const std::string member = slash == std::string::npos ? name : name.substr(slash + 1);
    pack::ArchiveOptions options;
    options.store = store;
    r.archive = pack::MakeMemberArchive(member, reinterpret_cast<const uint8_t*>(content.data()),
                                        content.size(), dosDate, dosTime, options);
    return r;
}

std::vector<uint8_t> InstallerBytes(const pack::InstallerSettings& settings,
                                    const std::vector<pack::RecordSpec>& records) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(pack::AssembleInstaller(StubImage(), settings, records, &out, &error)) << error;
    return out;
}

void WriteInstaller(const std::string& path, const pack::InstallerSettings& settings,
                    const std::vector<pack::RecordSpec>& records) {
    WriteFileBytes(path, InstallerBytes(settings, records));
}

void SetConfigBlock(std::vector<uint8_t>* image, const ConfigBlock& block) {
    std::string error;
    EXPECT_TRUE(pack::WriteConfigBlock(image, block, &error)) << error;
}

ConfigBlock GetConfigBlock(const std::vector<uint8_t>& image) {
    ConfigBlock block = {};
    pack::ResourceLocation location;
    std::string error;
    if (!pack::FindConfigResource(image.data(), image.size(), &location, &error)) {
        ADD_FAILURE() << error;
        return block;
    }
    DecodeConfigBlock(image.data() + location.fileOffset, &block);
    return block;
}

StubProcess::StubProcess(const std::string& exe, const RunOptions& options) {
    // The quotes keep a path with spaces in one piece. Arguments are appended as given, so one
    // with spaces must bring its own quotes.
    std::string commandLine = "\"" + exe + "\"";
    for (const std::string& a : options.args) commandLine += " " + a;
    // CreateProcessA takes a non-const command line, hence the writable, terminated copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    std::vector<char> env = EnvironmentBlock(options);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Taken before the start, so the elapsed time includes creating the process.
    startTick_ = GetTickCount();
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, env.data(),
                        options.cwd.empty() ? nullptr : options.cwd.c_str(), &si, &pi)) {
        ADD_FAILURE() << "cannot start " << commandLine << ": error " << GetLastError();
        return;
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    processId_ = pi.dwProcessId;
}

StubProcess::~StubProcess() {
    if (process_ != nullptr) {
        // A child still running is ended here, so it does not outlive the object that started it.
        if (Running()) TerminateProcess(process_, 255);
        CloseHandle(process_);
    }
}

bool StubProcess::Running() const {
    // A timeout of 0 only polls: WAIT_TIMEOUT means the process has not ended yet.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

RunResult StubProcess::Wait(DWORD timeoutMs) {
    RunResult result;
    if (process_ == nullptr) return result;
    if (WaitForSingleObject(process_, timeoutMs) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(process_, 255);
        // TerminateProcess does not wait for the end, so the child gets up to five seconds before
        // its exit code is read.
        WaitForSingleObject(process_, 5000);
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    result.elapsedMs = GetTickCount() - startTick_;
    GetExitCodeProcess(process_, &result.exitCode);
    return result;
}

RunResult RunStub(const std::string& exe, const RunOptions& options) {
    StubProcess process(exe, options);
    const RunResult result = process.Wait(options.timeoutMs);
    EXPECT_FALSE(result.timedOut) << exe << " did not end in time";
    return result;
}

std::string LogLine(const std::string& text) { return text + "\r\n"; }

// Each line is split at its first '=': "a=b=c" gives "a" and "b=c", and a line without one gets an
// empty value. A newline at the end of the file adds no further entry.
std::vector<std::pair<std::string, std::string>> ReadRecorderOutput(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string text = ReadFileBytes(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            out.emplace_back(line, "");
        } else {
            out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        }
        start = end + 1;
    }
    return out;
}

// The first match wins. A missing key and an empty value both return an empty string.
std::string RecorderValue(const std::vector<std::pair<std::string, std::string>>& lines,
                          const std::string& key) {
    for (const auto& l : lines) {
        if (l.first == key) return l.second;
    }
    return std::string();
}

// Converts through the machine's local time zone with the same calls the extraction uses, so
// expected times match in whatever zone the tests run.
FILETIME DosToUtcFileTime(uint16_t dosDate, uint16_t dosTime) {
    FILETIME local = {}, utc = {};
    DosDateTimeToFileTime(dosDate, dosTime, &local);
    LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

bool GetFileTimes(const std::string& path, FILETIME* created, FILETIME* accessed,
                  FILETIME* written) {
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open directories as well as files.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = GetFileTime(file, created, accessed, written);
    CloseHandle(file);
    return ok != FALSE;
}

// temp needs its closing backslash. The whole path is upper-cased, not just the added part:
// "C:\tmp\" gives "C:\TMP\~EXB0000\".
std::string FirstWorkDir(const std::string& temp) {
    std::string w = temp + "~EXB0000\\";
    CharUpperBuffA(&w[0], static_cast<DWORD>(w.size()));
    return w;
}

// A linear congruential generator modulo 2^32, so the same seed gives the same bytes on each run.
// The top byte is used because the low bits repeat after short periods. Seed 0 steps to
// 0x3C6EF35F, making the first byte 0x3C.
std::string NoiseBytes(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = static_cast<char>(seed >> 24);
    }
    return out;
}

std::vector<std::string> WorkDirsIn(const std::string& temp) {
    std::vector<std::string> out;
    for (const std::string& e : ListTree(temp)) {
        // "~EXB" plus four characters and the closing backslash makes 9, so "~EXB0000\" passes and
        // "~EXB0000\a.txt" does not.
        if (e.rfind("~EXB", 0) == 0 && e.size() == 9 && e.back() == '\\') out.push_back(e);
    }
    return out;
}

}  // namespace sfx::test
