#include "pack/source_tree.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "format/payload_record.h"
#include "format/safe_name.h"

namespace fs = std::filesystem;

namespace sfx::pack {

namespace {

bool LocalTime(int64_t unixTime, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
#ifdef _WIN32
    return localtime_s(out, &t) == 0;
#else
    return localtime_r(&t, out) != nullptr;
#endif
}

bool ModificationTime(const std::string& path, int64_t* unixTime) {
#ifdef _WIN32
    struct _stat64 st;
    if (_stat64(path.c_str(), &st) != 0) return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
#endif
    *unixTime = static_cast<int64_t>(st.st_mtime);
    return true;
}

}  // namespace

void ToDosDateTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime) {
    std::tm tm = {};
    if (!LocalTime(unixTime, &tm) || tm.tm_year < 80) {
        *dosDate = MakeDosDate(1980, 1, 1);
        *dosTime = 0;
        return;
    }
    if (tm.tm_year > 207) {
        *dosDate = MakeDosDate(2107, 12, 31);
        *dosTime = MakeDosTime(23, 59, 58);
        return;
    }
    *dosDate = MakeDosDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    *dosTime = MakeDosTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *error = "no such folder: " + dir;
        return false;
    }
    files->clear();
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
    if (ec) {
        *error = "cannot read the folder " + dir + ": " + ec.message();
        return false;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            *error = "cannot read the folder " + dir + ": " + ec.message();
            return false;
        }
        if (!it->is_regular_file(ec)) continue;
        const fs::path relative = it->path().lexically_relative(dir);
        std::string name;
        for (const fs::path& part : relative) {
            const std::string piece = part.string();
            if (piece.find('\\') != std::string::npos) {
                *error = "the file name " + it->path().string() +
                         " holds a backslash, which Windows reads as a folder separator";
                return false;
            }
            if (!name.empty()) name += '\\';
            name += piece;
        }
        if (!IsSafeRelativePath(name.c_str())) {
            *error = "the file name " + it->path().string() + " cannot be extracted safely";
            return false;
        }
        SourceFile f;
        f.path = it->path().string();
        f.relativeName = name;
        f.size = it->file_size(ec);
        int64_t mtime = 0;
        if (ec || !ModificationTime(f.path, &mtime)) {
            *error = "cannot read " + f.path;
            return false;
        }
        ToDosDateTime(mtime, &f.dosDate, &f.dosTime);
        files->push_back(std::move(f));
    }
    std::sort(files->begin(), files->end(), [](const SourceFile& a, const SourceFile& b) {
        return a.relativeName < b.relativeName;
    });
    return true;
}

}  // namespace sfx::pack
