#include "pack/source_tree.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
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
    if (_wstat64(fs::u8path(path).c_str(), &st) != 0) return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
#endif
    *unixTime = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool IsDeviceName(const std::string& part) { return IsReservedDeviceName(part.data(), part.size()); }

bool ParseNumber(const std::string& text, size_t at, size_t digits, int* value) {
    if (text.size() < at + digits) return false;
    int v = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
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

int64_t DosDateTimeToUnix(uint16_t dosDate, uint16_t dosTime) {
    std::tm tm = {};
    tm.tm_year = 80 + (dosDate >> 9);
    tm.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    tm.tm_mday = dosDate & 0x1F;
    tm.tm_hour = dosTime >> 11;
    tm.tm_min = (dosTime >> 5) & 0x3F;
    tm.tm_sec = (dosTime & 0x1F) * 2;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

bool ParseFileTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                   std::string* error) {
    const char* form = "give the time as YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] or @SECONDS";
    if (!text.empty() && text[0] == '@') {
        if (text.size() < 2 || text.size() > 13) {
            *error = form;
            return false;
        }
        int64_t seconds = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
                *error = form;
                return false;
            }
            seconds = seconds * 10 + (text[i] - '0');
        }
        std::tm tm = {};
        if (!LocalTime(seconds, &tm) || tm.tm_year < 80 || tm.tm_year > 207) {
            *error = "the time must lie in the years 1980 to 2107";
            return false;
        }
        ToDosDateTime(seconds, dosDate, dosTime);
        return true;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool ok = text.size() >= 10 && ParseNumber(text, 0, 4, &year) && text[4] == '-' &&
              ParseNumber(text, 5, 2, &month) && text[7] == '-' && ParseNumber(text, 8, 2, &day);
    if (ok && text.size() > 10) {
        ok = (text[10] == ' ' || text[10] == 'T') && ParseNumber(text, 11, 2, &hour) &&
             text.size() >= 16 && text[13] == ':' && ParseNumber(text, 14, 2, &minute);
        if (ok && text.size() > 16) {
            ok = text.size() == 19 && text[16] == ':' && ParseNumber(text, 17, 2, &second);
        } else {
            ok = ok && text.size() == 16;
        }
    }
    if (!ok) {
        *error = form;
        return false;
    }
    if (year < 1980 || year > 2107) {
        *error = "the time must lie in the years 1980 to 2107";
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        *error = "no such date or time: " + text;
        return false;
    }
    *dosDate = MakeDosDate(year, month, day);
    *dosTime = MakeDosTime(hour, minute, second);
    return true;
}

std::string WindowsNameProblem(const std::string& relativeName) {
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(relativeName.find('\\', start), relativeName.size());
        const std::string part = relativeName.substr(start, end - start);
        for (char c : part) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || std::string("<>\"|?*:/").find(c) != std::string::npos) {
                return std::string("Windows does not allow the character ") +
                       (u < 0x20 ? "(control)" : std::string(1, c)) + " in file names";
            }
        }
        if (part.empty()) return "the name has an empty part";
        if (part.back() == '.' || part.back() == ' ') {
            return "Windows drops a dot or blank at the end of a name (\"" + part + "\")";
        }
        if (IsDeviceName(part)) {
            return "\"" + part + "\" is a device name on Windows";
        }
        if (end >= relativeName.size()) return std::string();
        start = end + 1;
    }
}

std::FILE* OpenUtf8(const std::string& path, const char* mode) {
#ifdef _WIN32
    const std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(fs::u8path(path).c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error) {
    std::error_code ec;
    const fs::path root = fs::u8path(dir);
    if (!fs::is_directory(root, ec)) {
        *error = "no such folder: " + dir;
        return false;
    }
    files->clear();
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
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
        const fs::path relative = it->path().lexically_relative(root);
        std::string name;
        for (const fs::path& part : relative) {
            const std::string piece = part.u8string();
            if (piece.find('\\') != std::string::npos) {
                *error = "the file name " + it->path().u8string() +
                         " holds a backslash, which Windows reads as a folder separator";
                return false;
            }
            if (!name.empty()) name += '\\';
            name += piece;
        }
        if (!IsSafeRelativePath(name.c_str())) {
            *error = "the file name " + it->path().u8string() + " cannot be extracted safely";
            return false;
        }
        SourceFile f;
        f.path = it->path().u8string();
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
