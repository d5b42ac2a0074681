// MS-DOS dates and times: parsed, clamped, shown and turned back.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "format/payload_record.h"
#include "pack/sys/clock.h"
#include "pack/text/dos_time.h"

namespace sfx::pack {
namespace {

// The expected values are written as calendar fields and packed with MakeDosDate and MakeDosTime,
// so the rows stay readable. In the refused rows the zeros are fillers that are not compared.
TEST(PackFileTime, ParsesTheGivenFormsAndRefusesOthers) {
    struct Case {
        const char* text;
        bool ok;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"2024-01-31", true, 2024, 1, 31, 0, 0, 0},
        {"2024-01-31 12:34", true, 2024, 1, 31, 12, 34, 0},
        {"2024-01-31T12:34:56", true, 2024, 1, 31, 12, 34, 56},
        {"2024-01-31 12:34:57", true, 2024, 1, 31, 12, 34, 56},  // two-second steps
        {"1980-01-01 00:00:00", true, 1980, 1, 1, 0, 0, 0},
        {"2107-12-31 23:59:58", true, 2107, 12, 31, 23, 59, 58},
        {"2024-02-29", true, 2024, 2, 29, 0, 0, 0},
        {"2023-02-29", false, 0, 0, 0, 0, 0, 0},
        {"1979-12-31", false, 0, 0, 0, 0, 0, 0},
        {"2108-01-01", false, 0, 0, 0, 0, 0, 0},
        {"2024-13-01", false, 0, 0, 0, 0, 0, 0},
        {"2024-01-31 24:00", false, 0, 0, 0, 0, 0, 0},
        {"2024-01-31 12", false, 0, 0, 0, 0, 0, 0},
        {"2024-01-31 12:34:5", false, 0, 0, 0, 0, 0, 0},
        {"2024/01/31", false, 0, 0, 0, 0, 0, 0},
        {"yesterday", false, 0, 0, 0, 0, 0, 0},
        {"@", false, 0, 0, 0, 0, 0, 0},
        {"@12x", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t date = 0, time = 0;
        std::string error;
        // An assertion rather than an expectation: after a wrong verdict the date and time below
        // would mean nothing.
        ASSERT_EQ(ParseFileTime(c.text, &date, &time, &error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(date, MakeDosDate(c.year, c.month, c.day)) << c.text;
        EXPECT_EQ(time, MakeDosTime(c.hour, c.minute, c.second)) << c.text;
    }
}

// @SECONDS is stored as UTC, whatever the machine's time zone.
TEST(PackFileTime, UnixSecondsAreStoredAsUtc) {
    uint16_t date = 0, time = 0;
    std::string error;
    // This is 2023-11-14 22:13:21 in UTC.
    ASSERT_TRUE(ParseFileTime("@1700000001", &date, &time, &error)) << error;
    EXPECT_EQ(date, MakeDosDate(2023, 11, 14));
    EXPECT_EQ(time, MakeDosTime(22, 13, 20));  // the odd second rounded down
    // The two sides of the lower limit: one second before 1980 is refused here, not clamped as
    // ParseEpochSeconds does.
    EXPECT_FALSE(ParseFileTime("@315532799", &date, &time, &error));  // 1979-12-31 23:59:59
    EXPECT_TRUE(ParseFileTime("@315532800", &date, &time, &error)) << error;
    EXPECT_EQ(date, MakeDosDate(1980, 1, 1));
}

TEST(PackFileTime, ToDosDateTimeClampsToTheFormatsYears) {
    // Kept in named variables because the table below holds pointers to them.
    std::tm y1970 = UtcCalendar(0), y2200 = UtcCalendar(7258118400);  // 1970, 2200
    // A null time gives the earliest date at midnight. A time past the last year is clamped as a
    // whole, not just in its year: 2200-01-01 00:00:00 becomes 2107-12-31 23:59:58, so the order
    // of times is not turned round.
    const struct {
        const std::tm* time;
        uint16_t date, dosTime;
    } cases[] = {
        {nullptr, MakeDosDate(1980, 1, 1), 0},
        {&y1970, MakeDosDate(1980, 1, 1), 0},
        {&y2200, MakeDosDate(2107, 12, 31), MakeDosTime(23, 59, 58)},
    };
    for (const auto& c : cases) {
        uint16_t date = 0, time = 0;
        ToDosDateTime(c.time, &date, &time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.dosTime);
    }
}

// The calendar of seconds since 1970 is the C library's UTC calendar, from
// before 1970 to past 2107, across leap days and century years.
TEST(PackFileTime, UtcCalendarAgreesWithTheCLibrary) {
    // The values sit on edges. -1 is the last second of 1969, which needs division that rounds
    // down; 951782400 and 951868799 are the first and last seconds of 2000-02-29; 4107542399 is
    // the last second of 2100-02-28, in a century year without a leap day; -2208988800 is the
    // start of 1900.
    const int64_t times[] = {0,          -1,         59,          86399,      86400,
                             951782400,  951868799,  1700000001,  4107542399, 4102444800,
                             -2208988800, 7258118400, 315532800,  315532799};
    for (int64_t t : times) {
        std::tm expected = {};
        // Windows' C library has no calendar before 1970.
        if (!UtcTime(t, &expected)) {
#ifdef _WIN32
            if (t < 0) continue;
#endif
            // Apart from that case, a failure of the library is reported, so that a value cannot
            // drop out of the comparison unnoticed.
            ADD_FAILURE() << t;
            continue;
        }
        const std::tm got = UtcCalendar(t);
        EXPECT_EQ(got.tm_year, expected.tm_year) << t;
        EXPECT_EQ(got.tm_mon, expected.tm_mon) << t;
        EXPECT_EQ(got.tm_mday, expected.tm_mday) << t;
        EXPECT_EQ(got.tm_hour, expected.tm_hour) << t;
        EXPECT_EQ(got.tm_min, expected.tm_min) << t;
        EXPECT_EQ(got.tm_sec, expected.tm_sec) << t;
    }
}

// Fields that hold no date or time are neither shown as one nor turned back.
TEST(PackFileTime, InvalidFieldsAreShownAsSuchAndNotTurnedBack) {
    // A date packs the years since 1980 from bit 9, the month from bit 5 and the day below; a time
    // packs the hour from bit 11, the minute from bit 5 and half the seconds below. So 2024-05-17
    // is 44 << 9 | 5 << 5 | 17, or 58b1, and a seconds field of 30 means second 60, which is out
    // of range. Invalid fields are shown as the raw date and time in hex.
    const struct {
        uint16_t date, time;
        const char* shown;
    } cases[] = {
        {MakeDosDate(2024, 5, 17), MakeDosTime(13, 45, 30), "2024-05-17 13:45:30"},
        {MakeDosDate(1980, 1, 1), 0, "1980-01-01 00:00:00"},
        {0, 0, "invalid (0000 0000)"},                                  // month 0, day 0
        {static_cast<uint16_t>(13 << 5 | 1), 0, "invalid (01a1 0000)"},  // month 13
        {MakeDosDate(2024, 5, 17), static_cast<uint16_t>(24 << 11), "invalid (58b1 c000)"},
        {MakeDosDate(2024, 5, 17), static_cast<uint16_t>(60 << 5), "invalid (58b1 0780)"},
        {MakeDosDate(2024, 5, 17), 30, "invalid (58b1 001e)"},  // second 60
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDosDateTime(c.date, c.time), c.shown);
        std::tm tm;
        // The text and the verdict must agree: for a valid row find gives npos, which is not 0, so
        // success is expected.
        EXPECT_EQ(FromDosDateTime(c.date, c.time, &tm), std::string(c.shown).find("invalid") != 0)
            << c.shown;
    }
}

// SOURCE_DATE_EPOCH: an integer (negative too); outside 1980 to 2107 it is
// clamped, and the range says which way.
TEST(PackFileTime, EpochSecondsAreIntegersClampedToTheFormat) {
    // 4354819199 is 2107-12-31 23:59:59, still within the range although its odd second is rounded
    // down. One second later the shown time is the same, and just the range tells that it was
    // clamped. The thirty-digit numbers do not fit in 64 bits; they are still integers, so they
    // must be clamped by their sign, not refused or wrapped round.
    const struct {
        const char* text;
        bool ok;
        TimeRange range;
        const char* shown;
    } cases[] = {
        {"1700000000", true, TimeRange::Within, "2023-11-14 22:13:20"},
        {"315532800", true, TimeRange::Within, "1980-01-01 00:00:00"},
        {"315532799", true, TimeRange::BeforeEarliest, "1980-01-01 00:00:00"},
        {"0", true, TimeRange::BeforeEarliest, "1980-01-01 00:00:00"},
        {"-86400", true, TimeRange::BeforeEarliest, "1980-01-01 00:00:00"},
        {"4354819199", true, TimeRange::Within, "2107-12-31 23:59:58"},
        {"4354819200", true, TimeRange::AfterLatest, "2107-12-31 23:59:58"},
        {"123456789012345678901234567890", true, TimeRange::AfterLatest, "2107-12-31 23:59:58"},
        {"-123456789012345678901234567890", true, TimeRange::BeforeEarliest, "1980-01-01 00:00:00"},
        {"", false, TimeRange::Within, ""},
        {"-", false, TimeRange::Within, ""},
        {"@1700000000", false, TimeRange::Within, ""},
        {"1700000000.5", false, TimeRange::Within, ""},
        {" 1700000000", false, TimeRange::Within, ""},
        {"2024-01-01", false, TimeRange::Within, ""},
    };
    for (const auto& c : cases) {
        uint16_t date = 0, time = 0;
        TimeRange range = TimeRange::Within;
        std::string error;
        // What a refused text leaves in the date, time and range is not checked, just the error.
        ASSERT_EQ(ParseEpochSeconds(c.text, &date, &time, &range, &error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(error.find("it must be an integer"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(range, c.range) << c.text;
        EXPECT_EQ(FormatDosDateTime(date, time), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace sfx::pack
