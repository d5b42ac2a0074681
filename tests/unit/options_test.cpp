/*
 * Checks how ParseOptions turns an argument vector into StubOptions: which switches count, which
 * of several values wins and what happens at the length limits. The tests go through Parse, which
 * starts from a new StubOptions on each call, so nothing carries over between cases. A value over
 * its limit is expected to leave an empty string and set its TooLong flag, and the tests look at
 * both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace sfx {
namespace {

// argv points into args, which is gone once the caller reads the result, so these tests rely on
// ParseOptions copying the values it keeps.
StubOptions Parse(std::vector<std::string> args) {
    // The program name takes index 0, so a case with no arguments still passes an argc of 1.
    std::vector<const char*> argv = {"sfxstub.exe"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    StubOptions options;
    ParseOptions(static_cast<int>(argv.size()), argv.data(), &options);
    return options;
}

TEST(Options, Table) {
    struct Case {
        std::vector<std::string> args;
        bool silent;
        const char* password;
        const char* log;
    };
    // Switches are case-sensitive and matched by their beginning: -sms and -sX are both silent, -S
    // is not. A value must follow its switch within the same argument.
    const Case cases[] = {
        {{}, false, "", ""},
        {{"-s"}, true, "", ""},
        {{"-sms"}, true, "", ""},
        {{"-S"}, false, "", ""},
        {{"-sX", "-pgeheim"}, true, "geheim", ""},
        {{"-p", "geheim"}, false, "", ""},         // the word is a separate argument
        {{"-pone", "-ptwo"}, false, "two", ""},    // the later one counts
        {{"-P", "-Pgeheim"}, false, "", ""},
        {{"-f2"}, false, "", ""},
        {{"-f2log.txt", "-s"}, true, "", "log.txt"},
        {{"-f2a.log", "-f2b.log"}, false, "", "b.log"},
        {{"-f2C:\\x\\y.log"}, false, "", "C:\\x\\y.log"},
        {{"-f"}, false, "", ""},
        {{"/s", "s", "--s"}, false, "", ""},
        {{"-program"}, false, "rogram", ""},       // "-p" followed by anything
    };
    for (const Case& c : cases) {
        const StubOptions o = Parse(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(o.SilentMode, c.silent) << joined;
        EXPECT_STREQ(o.CommandLinePassword, c.password) << joined;
        EXPECT_STREQ(o.LogFilePath, c.log) << joined;
        // No value in the table is near its limit, so a flag set here would be a false alarm.
        EXPECT_FALSE(o.CommandLinePasswordTooLong) << joined;
        EXPECT_FALSE(o.LogFilePathTooLong) << joined;
    }
}

TEST(Options, ValuesAtTheirLimitsFitAndLongerOnesAreRefused) {
    // 39 characters is the longest password that fits, and 259 the longest log path.
    const std::string password39(39, 'p');
    StubOptions o = Parse({"-p" + password39});
    EXPECT_EQ(std::string(o.CommandLinePassword), password39);
    EXPECT_FALSE(o.CommandLinePasswordTooLong);

    // A 40-character password is not cut to 39: it can match nothing.
    o = Parse({"-p" + password39 + "x"});
    EXPECT_STREQ(o.CommandLinePassword, "");
    EXPECT_TRUE(o.CommandLinePasswordTooLong);
    // A later value that fits replaces it.
    o = Parse({"-p" + password39 + "x", "-pshort"});
    EXPECT_STREQ(o.CommandLinePassword, "short");
    EXPECT_FALSE(o.CommandLinePasswordTooLong);

    const std::string log259(259, 'l');
    o = Parse({"-f2" + log259});
    EXPECT_EQ(std::string(o.LogFilePath), log259);
    // One character more empties the path altogether; a shortened one would name a different file.
    o = Parse({"-f2" + log259 + "x"});
    EXPECT_STREQ(o.LogFilePath, "");
    EXPECT_TRUE(o.LogFilePathTooLong);
}

// Values arrive as UTF-8; their limits count characters, not bytes: a
// character of two, three or four bytes counts once.
TEST(Options, LimitsCountUtf8Characters) {
    struct Case {
        std::string unit;  // one character
        size_t count;
        bool fits;
    };
    const std::string e = "\xC3\xA9", zhong = "\xE4\xB8\xAD", emoji = "\xF0\x9F\x98\x80";
    // Counting bytes could not give these results: 40 two-byte characters are 80 bytes and are
    // refused, while 39 four-byte ones are 156 bytes and fit. Counting UTF-16 units could not
    // either, as each emoji takes two.
    for (const Case& c : {Case{e, 39, true}, Case{e, 40, false}, Case{zhong, 39, true},
                          Case{emoji, 39, true}, Case{emoji, 40, false}}) {
        std::string value;
        for (size_t i = 0; i < c.count; ++i) value += c.unit;
        const StubOptions o = Parse({"-p" + value});
        EXPECT_EQ(!o.CommandLinePasswordTooLong, c.fits) << c.unit.size() << " x " << c.count;
        // A value that fits must come back whole, so a cut in the middle of a character would show
        // here.
        EXPECT_EQ(std::string(o.CommandLinePassword), c.fits ? value : "");
    }
    for (const Case& c : {Case{zhong, 259, true}, Case{zhong, 260, false}, Case{emoji, 259, true}}) {
        std::string value = "C:\\";
        // Starts at 3 because the drive prefix already counts as three characters: a count of 259
        // adds 256 units, which for the three-byte character makes 771 bytes.
        for (size_t i = 3; i < c.count; ++i) value += c.unit;
        const StubOptions o = Parse({"-f2" + value});
        EXPECT_EQ(!o.LogFilePathTooLong, c.fits) << c.unit.size() << " x " << c.count;
        EXPECT_EQ(std::string(o.LogFilePath), c.fits ? value : "");
    }
}

}  // namespace
}  // namespace sfx
