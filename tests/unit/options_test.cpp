#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "win32/outcome.h"

namespace sfx {
namespace {

StubOptions Parse(std::vector<std::string> args) {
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
        EXPECT_FALSE(o.CommandLinePasswordTooLong) << joined;
        EXPECT_FALSE(o.LogFilePathTooLong) << joined;
    }
}

TEST(Options, ValuesAtTheirLimitsFitAndLongerOnesAreRefused) {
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
    o = Parse({"-f2" + log259 + "x"});
    EXPECT_STREQ(o.LogFilePath, "");
    EXPECT_TRUE(o.LogFilePathTooLong);
}

TEST(Outcome, ReactionTable) {
    struct Case {
        OutcomeCode code;
        OutcomeMessage message;
        bool cleanup;
    };
    const Case cases[] = {
        {0, OutcomeMessage::None, false},
        {-1, OutcomeMessage::ExtractFailed, true},
        {-2, OutcomeMessage::ExtractFailed, true},
        {-3, OutcomeMessage::ExtractFailed, true},
        {-4, OutcomeMessage::ExtractFailed, true},
        {-5, OutcomeMessage::BadFormat, false},
        {-6, OutcomeMessage::ExtractFailed, true},
        {-7, OutcomeMessage::ExtractFailed, true},
        {-8, OutcomeMessage::ExtractFailed, true},
        {-9, OutcomeMessage::ExtractFailed, true},
        {-10, OutcomeMessage::ExtractFailed, true},
        {-11, OutcomeMessage::WrongPassword, false},
        {-12, OutcomeMessage::None, false},
        {-13, OutcomeMessage::ExtractFailed, true},
        {-14, OutcomeMessage::DecompressFailed, false},
    };
    for (const Case& c : cases) {
        const OutcomeReaction r = ReactionFor(c.code);
        EXPECT_EQ(r.message, c.message) << static_cast<int>(c.code);
        EXPECT_EQ(r.cleanup, c.cleanup) << static_cast<int>(c.code);
    }
}

TEST(Outcome, ExitCodes) {
    struct Case {
        OutcomeCode outcome;
        SetupRunState setup;
        uint32_t setupCode;
        int exitCode;
    };
    const Case cases[] = {
        {0, SetupRunState::NotConfigured, 0, 0},
        {0, SetupRunState::Finished, 0, 0},
        {0, SetupRunState::Finished, 3010, 3010},
        {0, SetupRunState::Finished, 1603, 1603},
        {0, SetupRunState::Finished, 0xC0000005u, static_cast<int>(0xC0000005u)},
        {0, SetupRunState::NotStarted, 0, 16},
        {0, SetupRunState::CodeUnknown, 0, 17},
        {-1, SetupRunState::NotConfigured, 0, 1},
        {-7, SetupRunState::NotConfigured, 0, 7},
        {-12, SetupRunState::NotConfigured, 0, 12},
        {-14, SetupRunState::NotConfigured, 0, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExitCodeFor(c.outcome, c.setup, c.setupCode), c.exitCode)
            << static_cast<int>(c.outcome) << " " << c.setupCode;
    }
    EXPECT_EQ(kExitNoWorkDir, 15);
}

}  // namespace
}  // namespace sfx
