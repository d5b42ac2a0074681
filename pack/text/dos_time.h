// MS-DOS dates and times (the records' and the ZIP members' time stamps):
// made from a broken-down time, checked, shown, turned back, and parsed from
// the text given for every file.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace sfx::pack {

// The MS-DOS date and time of a broken-down time, clamped to 1980 to 2107;
// no time (null) gives the earliest, 1980-01-01 00:00:00.
void ToDosDateTime(const std::tm* time, uint16_t* dosDate, uint16_t* dosTime);

// Whether the fields hold a valid date and time (month 1 to 12, day from 1,
// hour, minute and second in range).
bool IsValidDosDateTime(uint16_t dosDate, uint16_t dosTime);

// The broken-down time the fields stand for; false when they are invalid.
bool FromDosDateTime(uint16_t dosDate, uint16_t dosTime, std::tm* out);

// "YYYY-MM-DD HH:MM:SS"; "invalid (DDDD TTTT)" when the fields hold no
// valid date or time.
std::string FormatDosDateTime(uint16_t dosDate, uint16_t dosTime);

// The UTC calendar time of seconds since 1970 (any year).
std::tm UtcCalendar(int64_t unixTime);

// Parses a time given for every file: "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]"
// (or with a T between date and time), stored as given, or "@SECONDS" since
// 1970 UTC, stored as that UTC time whatever this machine's time zone, so
// that two build machines give the same bytes. Years 1980 to 2107; MS-DOS
// times count in steps of two seconds, so an odd second is rounded down.
bool ParseFileTime(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                   std::string* error);

// Where a time lies against the years the format holds.
enum class TimeRange { Within, BeforeEarliest, AfterLatest };

// Parses SOURCE_DATE_EPOCH: an integer of seconds since 1970-01-01 00:00:00
// UTC (the reproducible-builds convention; optionally negative), stored as
// that UTC time. A time outside 1980 to 2107 is clamped to the nearest time
// the format holds, and *range says which way. *error says what is wrong
// with text that is no integer.
bool ParseEpochSeconds(const std::string& text, uint16_t* dosDate, uint16_t* dosTime,
                       TimeRange* range, std::string* error);

}  // namespace sfx::pack
