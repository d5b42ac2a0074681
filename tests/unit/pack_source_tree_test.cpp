/*
 * Tests the packer's handling of its input: file times, names and the listing of the source
 * folder. Times given as text or Unix seconds become a DOS date and time, names are checked
 * against what Windows can create, and a folder becomes a sorted list of relative names. Refusals
 * are checked together with their messages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "format/payload_record.h"
#include "pack/codepage.h"
#include "pack/source_tree.h"
#include "support/test_support.h"

namespace sfx::pack {
namespace {

using test::ScratchDir;
using test::WriteText;

TEST(PackFileTime, ParsesTheGivenFormsAndRefusesOthers) {
    // The fields after ok count only for accepted texts; refused ones leave them zero. The years
    // run from 1980 to 2107 because a DOS date has seven bits for the year.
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
        // A wrong verdict stops the test here, since the date and time would mean nothing.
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
    ASSERT_TRUE(ParseFileTime("@1700000001", &date, &time, &error)) << error;
    EXPECT_EQ(date, MakeDosDate(2023, 11, 14));
    // The exact time is 22:13:21, and DOS times count in steps of two seconds.
    EXPECT_EQ(time, MakeDosTime(22, 13, 20));  // the odd second rounded down
    EXPECT_FALSE(ParseFileTime("@315532799", &date, &time, &error));  // 1979-12-31 23:59:59
    // One second later than the refused value: the first moment the format can hold.
    EXPECT_TRUE(ParseFileTime("@315532800", &date, &time, &error)) << error;
    EXPECT_EQ(date, MakeDosDate(1980, 1, 1));
}

TEST(PackFileTime, ToDosDateTimeClampsToTheFormatsYears) {
    uint16_t date = 0, time = 0;
    // Unlike ParseFileTime, which refuses years out of range, this conversion moves them to the
    // nearest one it can store.
    ToDosDateTime(0, &date, &time);  // 1970
    EXPECT_EQ(date, MakeDosDate(1980, 1, 1));
    EXPECT_EQ(time, 0);
}

TEST(PackWindowsNames, RefusesWhatWindowsCannotCreate) {
    // A device name is refused in upper or lower case, in a subfolder, and with extensions:
    // con.txt.bak fails because of the part before its first dot. It must match whole, so com10
    // and console pass. The superscript digit B9 counts as a digit after lpt, while B4 after com
    // does not.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"setup.exe", true},         {"BIN\\a.dll", true},       {"con.txt.bak", false},
        {"CON", false},              {"sub\\nul.txt", false},    {"com1", false},
        {"LPT9.log", false},         {"com10", true},            {"console", true},
        {"a?.txt", false},           {"a*b", false},             {"a<b", false},
        {"a|b", false},              {"quote\"d", false},        {"trailing.", false},
        {"trailing ", false},        {"dir.\\x", false},         {"a\\\\b", false},
        {".hidden", true},           {"caf\xE9.txt", true},      {"COM0.txt", false},
        {"lpt\xB9", false},          {"com\xB4", true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckWindowsName(c.name, &error), c.ok) << c.name;
        if (!c.ok) {
            // The sentence names the whole name, shown as UTF-8.
            EXPECT_NE(error.find("the name " + Cp1252ToUtf8(c.name) + " cannot be created"),
                      std::string::npos)
                << error;
        }
    }
}

TEST(PackSourceFiles, ListsRegularFilesSortedWithBackslashes) {
    ScratchDir dir;
    WriteText(dir / "b.txt", "b");
    WriteText(dir / "A/z.txt", "z");
    WriteText(dir / "A/B/c.txt", "cc");
    WriteText(dir / "a.txt", "a");
    // A folder without files leaves no trace in the list.
    std::filesystem::create_directories(std::filesystem::u8path(dir / "empty"));
    std::vector<SourceFile> files;
    std::string error;
    ASSERT_TRUE(ListSourceFiles(dir.path(), &files, &error)) << error;
    std::vector<std::string> names;
    for (const SourceFile& f : files) names.push_back(f.relativeName);
    // The order is by byte value, so the capital A comes before the small a, and the backslash
    // takes part in the comparison.
    EXPECT_EQ(names, (std::vector<std::string>{"A\\B\\c.txt", "A\\z.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(files[0].size, 2u);
}

TEST(PackSourceFiles, RefusesAMissingFolder) {
    ScratchDir dir;
    std::vector<SourceFile> files;
    std::string error;
    EXPECT_FALSE(ListSourceFiles(dir / "missing", &files, &error));
    EXPECT_EQ(error.rfind("cannot read " + (dir / "missing") + ": ", 0), 0u) << error;
    // A path that exists but is a file gets a message of its own, without a system reason.
    WriteText(dir / "file", "x");
    EXPECT_FALSE(ListSourceFiles(dir / "file", &files, &error));
    EXPECT_EQ(error.rfind(dir / "file" + " is not a folder", 0), 0u) << error;
}

}  // namespace
}  // namespace sfx::pack
