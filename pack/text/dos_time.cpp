#include "pack/text/dos_time.h"

#include <cctype>
#include <cstdio>

#include "format/payload_record.h"

namespace sfx::pack {

namespace {

// Needs exactly this many digits from position at, and tests the length first so that the loop
// stays inside the text. *value is written only when all of them are digits. Callers here ask for
// 2 or 4 digits, so the int cannot overflow.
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

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must already be known to lie in 1 to 12.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

const char kTimeForm[] = "give the time as YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] or @SECONDS";
const char kTimeYears[] = "the time must lie in the years 1980 to 2107";
const char kEpochForm[] =
    "it must be an integer, the seconds since 1970-01-01 00:00:00 UTC (as date +%s prints them)";

// "@SECONDS" since 1970 UTC, as that UTC time.
bool ParseUnixSeconds(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                      std::string* error) {
    // The @ and 1 to 12 digits. The largest count, 999999999999, fits easily in 64 bits, which is
    // why the loop below needs no overflow test.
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
    const std::tm tm = UtcCalendar(seconds);
    if (tm.tm_year < 80 || tm.tm_year > 207) {
        *error = kTimeYears;
        return false;
    }
    ToDosDateTime(&tm, dosDate, dosTime);
    return true;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (or with a T).
bool ParseCalendarTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                       std::string* error) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes first and && stops at the first failure, so text[4] and text[7] are
    // read only when they exist.
    bool ok = text.size() >= 10 && ParseNumber(text, 0, 4, &year) && text[4] == '-' &&
              ParseNumber(text, 5, 2, &month) && text[7] == '-' && ParseNumber(text, 8, 2, &day);
    if (ok && text.size() > 10) {
        ok = (text[10] == ' ' || text[10] == 'T') && ParseNumber(text, 11, 2, &hour) &&
             text.size() >= 16 && text[13] == ':' && ParseNumber(text, 14, 2, &minute);
        // Beyond the minutes only the full 19 characters will do: "2024-05-01 10:30" (16) and
        // "2024-05-01 10:30:15" (19) pass, while 17 or 18 characters, or more than 19, are
        // refused.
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
    // The month is tested before DaysInMonth uses it as an index. 2024-02-29 passes, as 2024 is a
    // leap year; 2023-02-29 is refused because that February has 28 days.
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

void ToDosDateTime(const std::tm* tm, uint16_t* dosDate, uint16_t* dosTime) {
    if (tm == nullptr || tm->tm_year < 80) {
        *dosDate = MakeDosDate(1980, 1, 1);
        *dosTime = 0;
        return;
    }
    // The year field has 7 bits, counted from 1980, and so ends at 2107. Seconds are kept halved,
    // which makes 58 the last one of a minute.
    if (tm->tm_year > 207) {
        *dosDate = MakeDosDate(2107, 12, 31);
        *dosTime = MakeDosTime(23, 59, 58);
        return;
    }
    *dosDate = MakeDosDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
    *dosTime = MakeDosTime(tm->tm_hour, tm->tm_min, tm->tm_sec);
}

// The date holds the year in the top 7 bits, then 4 bits of month and 5 of day; the time holds 5
// bits of hour, 6 of minute and 5 of halved seconds. 0x0021 is month 1, day 1 of 1980. An all-zero
// date fails on month 0, and a seconds field of 30 or 31 fails because it would mean 60 or 62.
bool IsValidDosDateTime(uint16_t dosDate, uint16_t dosTime) {
    const int month = (dosDate >> 5) & 0x0F;
    const int day = dosDate & 0x1F;
    const int hour = dosTime >> 11;
    const int minute = (dosTime >> 5) & 0x3F;
    const int second = (dosTime & 0x1F) * 2;
    return month >= 1 && month <= 12 && day >= 1 && hour < 24 && minute < 60 && second < 60;
}

bool FromDosDateTime(uint16_t dosDate, uint16_t dosTime, std::tm* out) {
    // On invalid fields *out is left untouched, so callers must look at the result before they
    // read it.
    if (!IsValidDosDateTime(dosDate, dosTime)) return false;
    *out = std::tm();
    out->tm_year = 80 + (dosDate >> 9);
    out->tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    out->tm_mday = dosDate & 0x1F;
    out->tm_hour = dosTime >> 11;
    out->tm_min = (dosTime >> 5) & 0x3F;
    out->tm_sec = (dosTime & 0x1F) * 2;
    // A negative value tells the C library that it is not known whether daylight saving time
    // applies.
    out->tm_isdst = -1;
    return true;
}

std::string FormatDosDateTime(uint16_t dosDate, uint16_t dosTime) {
    char buf[48];
    std::tm tm;
    if (!FromDosDateTime(dosDate, dosTime, &tm)) {
        std::snprintf(buf, sizeof(buf), "invalid (%04x %04x)", dosDate, dosTime);
    } else {
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    return buf;
}

std::tm UtcCalendar(int64_t unixTime) {
    // Days and seconds of the day, then the civil date of the day count
    // (proleptic Gregorian; eras of 400 years from 0000-03-01).
    int64_t days = unixTime / 86400;
    int64_t seconds = unixTime % 86400;
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder. For -1,
    // day 0 and second -1 become day -1 and second 86399, which is 1969-12-31 23:59:59.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. Starting the year in March puts
    // the leap day at its end, where it shifts no other month. For time 0, era is 4, dayOfEra
    // 135080, yearOfEra 369 and dayOfYear 306, which come out below as 1970-01-01.
    const int64_t z = days + 719468;
    // Shifting a negative z first makes the division round down, so that dayOfEra stays within 0
    // to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes the leap days out of the count before dividing by 365, which gives a year from 0 to
    // 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March (0) to February (11). (153 * mp + 2) / 5 is the number of days
    // before month mp: 31 for April (mp 1), the length of March.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the year that began in March, so their calendar year is one higher.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    std::tm tm = {};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(seconds / 3600);
    tm.tm_min = static_cast<int>(seconds / 60 % 60);
    tm.tm_sec = static_cast<int>(seconds % 60);
    return tm;
}

bool ParseEpochSeconds(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                       TimeRange* range, std::string* error) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t first = negative ? 1 : 0;
    // Empty text or a lone minus sign holds no digits.
    if (text.size() == first) {
        *error = kEpochForm;
        return false;
    }
    int64_t seconds = 0;
    bool huge = false;
    for (size_t i = first; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            *error = kEpochForm;
            return false;
        }
        // Past about 3e11 seconds (year 11000) only the direction matters.
        if (seconds > 300000000000) {
            // The loop runs on without adding digits, so that a stray character further along is
            // still refused and the sum cannot overflow.
            huge = true;
        } else {
            seconds = seconds * 10 + (text[i] - '0');
        }
    }
    if (negative) seconds = -seconds;
    // For a huge number, a time certain to lie on the right side takes its place: -1 is in 1969,
    // before the range, and 300000000000 is far beyond 2107.
    const std::tm tm = UtcCalendar(huge ? (negative ? -1 : 300000000000) : seconds);
    *range = tm.tm_year < 80    ? TimeRange::BeforeEarliest
             : tm.tm_year > 207 ? TimeRange::AfterLatest
                                : TimeRange::Within;
    // Relies on the clamping: "0" stores 1980-01-01 00:00:00, with *range already set to
    // BeforeEarliest.
    ToDosDateTime(&tm, dosDate, dosTime);
    return true;
}

bool ParseFileTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                   std::string* error) {
    if (!text.empty() && text[0] == '@') return ParseUnixSeconds(text, dosDate, dosTime, error);
    return ParseCalendarTime(text, dosDate, dosTime, error);
}

}  // namespace sfx::pack
