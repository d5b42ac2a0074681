/*
 * Gives tests whole-file reads and writes, existence checks, folder creation and removal, and a
 * sorted tree listing. Nearly every helper first sends its string through PathOf, so that one
 * place decides how the bytes of a name are read. File system errors go into error codes instead
 * of exceptions and mostly come back as false or an empty result; only a failed write is also
 * reported to the running test.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pack/sys/file.h"
#include "support/scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace sfx::test {

namespace {

// Paths are UTF-8. On Windows a path that is not valid UTF-8 is taken in the
// ANSI code page, as the stub's A functions take it (tests of the stub name
// folders such as "caf\xE9").
fs::path PathOf(const std::string& path) {
#ifdef _WIN32
    // UTF-8 is tried first, and strictly: without MB_ERR_INVALID_CHARS bad bytes would be replaced
    // and the ANSI pass never reached. "caf\xE9" yields 0 in the first pass, so the second one
    // converts it.
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int n = MultiByteToWideChar(codePage, flags, path.data(), static_cast<int>(path.size()),
                                          nullptr, 0);
        // An empty path also yields 0, but is no failure and gives an empty result.
        if (n <= 0 && !path.empty()) continue;
        std::wstring wide(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(codePage, flags, path.data(), static_cast<int>(path.size()), &wide[0], n);
        return fs::path(wide);
    }
    return fs::path();
#else
    return fs::u8path(path);
#endif
}

}  // namespace

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const fs::path p = PathOf(path);
    std::error_code ec;
    // The error code is not looked at: if the folder cannot be made, opening the file fails and
    // the check below catches it.
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the state has to be tested after it to include errors of the
    // last write.
    out.close();
    if (!out.good()) {
        ADD_FAILURE() << "cannot write " << path;
        return false;
    }
    return true;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    return WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool WriteText(const std::string& path, const std::string& text) { return WriteBytes(path, text); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, which is why a broken link counts here but not in
    // FileExists.
    return fs::exists(fs::symlink_status(PathOf(path), ec));
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    const fs::file_status s = fs::status(PathOf(path), ec);
    return fs::exists(s) && !fs::is_directory(s);
}

bool DirExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(PathOf(path), ec);
}

bool MakeDir(const std::string& path) {
    std::error_code ec;
    return fs::create_directory(PathOf(path), ec);
}

bool MakeDirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(PathOf(path), ec);
    // create_directories returns false for a folder that was already there, so its result cannot
    // tell success.
    return DirExists(path);
}

void RemoveTree(const std::string& path) {
    const fs::path root = PathOf(path);
    std::error_code ec;
    // Read-only files cannot be deleted on Windows: clear the flag first.
    if (fs::is_directory(fs::symlink_status(root, ec))) {
        // Entries are changed while walking, before anything is deleted; a failure on one does not
        // stop the rest.
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code ignored;
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

int64_t ModificationTime(const std::string& path) {
    int64_t unixTime = -1;
    return sfx::pack::ModificationTime(path, &unixTime) ? unixTime : -1;
}

std::vector<std::string> ListTree(const std::string& dir) {
    std::vector<std::string> out;
    // A closing separator would count as an empty last element below.
    std::string trimmed = dir;
    // "out//" becomes "out", while "/" and "C:\" stay whole, as "C:" alone would mean the current
    // folder of that drive.
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\') &&
           trimmed[trimmed.size() - 2] != ':') {
        trimmed.pop_back();
    }
    const fs::path root = PathOf(trimmed);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string relative = it->path().lexically_relative(root).u8string();
        if (it->is_directory(ec)) relative += kSeparator;
        out.push_back(relative);
    }
    // Directory iteration has no fixed order; sorting makes lists comparable and puts "a/" ahead
    // of "a/b.txt".
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace sfx::test
