#include "pack/source_tree.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "format/payload_record.h"
#include "format/safe_name.h"
#include "pack/codepage.h"
#include "pack/host.h"

namespace sfx::pack {

namespace {

bool IsDeviceName(const std::string& part) { return IsReservedDeviceName(part.data(), part.size()); }

// Reads exactly the given number of decimal digits; a sign, a blank or too short a text fails and
// leaves *value alone. The callers ask for four digits at most, so v cannot overflow.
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

// The name a found file gets in the installer: its parts joined with
// backslashes, refused when a part holds a backslash itself or the whole
// could not be extracted safely.
bool NameInInstaller(const FoundFile& f, std::string* name, std::string* error) {
    name->clear();
    for (const std::string& part : f.parts) {
        // Where a backslash is an ordinary character, a file named a\b would otherwise come out as
        // b in a folder a.
        if (part.find('\\') != std::string::npos) {
            *error = "the file name " + f.path +
                     " holds a backslash, which Windows reads as a folder separator";
            return false;
        }
        if (!name->empty()) *name += '\\';
        *name += part;
    }
    if (!IsSafeRelativePath(name->c_str())) {
        *error = "the file name " + f.path + " cannot be extracted safely";
        return false;
    }
    return true;
}

// month must be 1 to 12, as it indexes the table. The century rule matters within the years
// allowed here: February 2100 has 28 days, February 2000 had 29.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Whether Windows can create a file or folder of this one-part name.
bool WindowsAllowsPart(const std::string& part, std::string* why) {
    for (char c : part) {
        // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::string("<>\"|?*:/").find(c) != std::string::npos) {
            *why = std::string("Windows does not allow the character ") +
                   (u < 0x20 ? "(control)" : std::string(1, c)) + " in file names";
            return false;
        }
    }
    if (part.empty()) {
        *why = "the name has an empty part";
        return false;
    }
    if (part.back() == '.' || part.back() == ' ') {
        *why = "Windows drops a dot or blank at the end of a name (\"" + part + "\")";
        return false;
    }
    if (IsDeviceName(part)) {
        *why = "\"" + part + "\" is a device name on Windows";
        return false;
    }
    return true;
}

// Whether Windows can create a file of this name (parts separated by
// backslashes); *why says why not.
bool WindowsAllows(const std::string& relativeName, std::string* why) {
    size_t start = 0;
    for (;;) {
        // Without a further backslash find gives npos, which min turns into the end of the name.
        // BIN\A.DLL gives BIN (0 to 3), then A.DLL (4 to 9); a backslash at the end leaves an
        // empty last part, which is refused.
        const size_t end = std::min(relativeName.find('\\', start), relativeName.size());
        if (!WindowsAllowsPart(relativeName.substr(start, end - start), why)) return false;
        if (end >= relativeName.size()) return true;
        start = end + 1;
    }
}

const char kTimeForm[] = "give the time as YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] or @SECONDS";
const char kTimeYears[] = "the time must lie in the years 1980 to 2107";

// "@SECONDS" since 1970 UTC, as that UTC time.
bool ParseUnixSeconds(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                      std::string* error) {
    // At least one digit behind the @ and at most 12, so the number stays below 10^12 and cannot
    // overflow.
    if (text.size() < 2 || text.size() > 13) {
        *error = kTimeForm;
        return false;
    }
    int64_t seconds = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            *error = kTimeForm;
            return false;
        }
        seconds = seconds * 10 + (text[i] - '0');
    }
    std::tm tm = {};
    // tm_year counts from 1900, so 80 to 207 means 1980 to 2107: @315532800 is the first second
    // accepted, @315532799 still lies in 1979.
    if (!UtcTime(seconds, &tm) || tm.tm_year < 80 || tm.tm_year > 207) {
        *error = kTimeYears;
        return false;
    }
    *dosDate = MakeDosDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    *dosTime = MakeDosTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
    return true;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (or with a T).
bool ParseCalendarTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                       std::string* error) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length is tested first, so that text[4] and text[7] exist.
    bool ok = text.size() >= 10 && ParseNumber(text, 0, 4, &year) && text[4] == '-' &&
              ParseNumber(text, 5, 2, &month) && text[7] == '-' && ParseNumber(text, 8, 2, &day);
    if (ok && text.size() > 10) {
        ok = (text[10] == ' ' || text[10] == 'T') && ParseNumber(text, 11, 2, &hour) &&
             text.size() >= 16 && text[13] == ':' && ParseNumber(text, 14, 2, &minute);
        // Only two lengths will do from here: 16, or 19 with seconds. A text of 17 or 18
        // characters, or with more behind the seconds, is refused.
        if (ok && text.size() > 16) {
            ok = text.size() == 19 && text[16] == ':' && ParseNumber(text, 17, 2, &second);
        } else {
            ok = ok && text.size() == 16;
        }
    }
    if (!ok) {
        *error = kTimeForm;
        return false;
    }
    if (year < 1980 || year > 2107) {
        *error = kTimeYears;
        return false;
    }
    // The month is checked before DaysInMonth uses it as an index. 2024-02-30 has the right form
    // but fails here, as that month has 29 days. The time needs no lower bounds, since ParseNumber
    // gives no negative numbers.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        *error = "no such date or time: " + text;
        return false;
    }
    *dosDate = MakeDosDate(year, month, day);
    *dosTime = MakeDosTime(hour, minute, second);
    return true;
}

}  // namespace

void ToDosDateTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime) {
    std::tm tm = {};
    // A time that cannot be converted is treated like one before 1980 and gets the earliest date.
    if (!LocalTime(unixTime, &tm) || tm.tm_year < 80) {
        *dosDate = MakeDosDate(1980, 1, 1);
        *dosTime = 0;
        return;
    }
    // The year is stored in seven bits counted from 1980, so 2107 is the last; 58 is the highest
    // second in steps of two.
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
    // The top 7 bits hold the year from 1980, then come 4 bits of month and 5 of day; tm counts
    // years from 1900 and months from 0. 0x5821 splits into 44, 1 and 1: tm_year 124 and tm_mon 0,
    // which is 1 January 2024.
    tm.tm_year = 80 + (dosDate >> 9);
    tm.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    tm.tm_mday = dosDate & 0x1F;
    tm.tm_hour = dosTime >> 11;
    tm.tm_min = (dosTime >> 5) & 0x3F;
    tm.tm_sec = (dosTime & 0x1F) * 2;
    // Lets mktime find out whether daylight saving time held on that date; 0 would shift summer
    // times.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

bool ParseFileTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                   std::string* error) {
    if (!text.empty() && text[0] == '@') return ParseUnixSeconds(text, dosDate, dosTime, error);
    return ParseCalendarTime(text, dosDate, dosTime, error);
}

bool CheckWindowsName(const std::string& relativeName, std::string* error) {
    std::string why;
    if (WindowsAllows(relativeName, &why)) return true;
    *error = "the name " + PrintableName(Cp1252ToUtf8(relativeName)) +
             " cannot be created on Windows: " + why;
    return false;
}

bool GlobMatches(const char* p, const char* t) {
    for (; *p != '\0'; ++p, ++t) {
        if (*p == '*') {
            const bool acrossParts = p[1] == '*';
            const char* rest = acrossParts ? p + 2 : p + 1;
            for (;; ++t) {
                // Tried before the end of the text is tested, so that a star can match nothing at
                // all. *.txt fails on a/b.txt, since a single star stops at the slash; **.txt
                // matches it.
                if (GlobMatches(rest, t)) return true;
                if (*t == '\0' || (*t == '/' && !acrossParts)) return false;
            }
        }
        if (*t == '\0' || (*p == '?' ? *t == '/' : *p != *t)) return false;
    }
    return *t == '\0';
}

bool IsExcluded(const std::vector<std::string>& patterns, const std::vector<std::string>& parts) {
    if (patterns.empty() || parts.empty()) return false;
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    for (const std::string& pattern : patterns) {
        // Decided before a leading slash is dropped, so /build still means the whole path: it
        // matches build at the top but not src/build, which the pattern build does match by its
        // last part.
        const bool whole = pattern.find('/') != std::string::npos;
        const std::string p = !pattern.empty() && pattern[0] == '/' ? pattern.substr(1) : pattern;
        if (GlobMatches(p.c_str(), whole ? path.c_str() : parts.back().c_str())) return true;
    }
    return false;
}

bool ListSourceFiles(const std::string& dir, std::vector<SourceFile>* files, std::string* error) {
    SourceSelection selection;
    return ListSourceFiles(dir, &selection, files, error);
}

bool ListSourceFiles(const std::string& dir, SourceSelection* selection,
                     std::vector<SourceFile>* files, std::string* error) {
    std::vector<FoundFile> found;
    FolderWalk walk;
    const std::vector<std::string>& patterns = selection->excludes;
    walk.excluded = [&patterns](const std::vector<std::string>& parts) {
        return IsExcluded(patterns, parts);
    };
    const bool listed = ListFolderTree(dir, &walk, &found, error);
    // Handed over before the result is looked at, so the caller gets what was skipped even if the
    // walk failed.
    selection->skipped = std::move(walk.skipped);
    if (!listed) return false;
    files->clear();
    for (const FoundFile& f : found) {
        SourceFile file;
        if (!NameInInstaller(f, &file.relativeName, error)) return false;
        file.path = f.path;
        file.size = f.size;
        ToDosDateTime(f.modified, &file.dosDate, &file.dosTime);
        files->push_back(std::move(file));
    }
    std::sort(files->begin(), files->end(), [](const SourceFile& a, const SourceFile& b) {
        return a.relativeName < b.relativeName;
    });
    return true;
}

}  // namespace sfx::pack
