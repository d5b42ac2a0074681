// The outcome codes' exit codes and the failure record. Portable.
#include <gtest/gtest.h>

#include <string>

#include "win32/outcome.h"

namespace sfx {
namespace {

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

// The failure record keeps what the entry point will report, and a path
// longer than it holds is cut at its end rather than overflowing it.
TEST(Outcome, FailureRecord) {
    Failure failure;
    EXPECT_EQ(failure.Outcome, kOutcomeSuccess);
    EXPECT_EQ(failure.MessageId, 0);

    EXPECT_EQ(Fail(&failure, kOutcomeTempArchiveFailed, 5, "C:\\W\\~EXB0000\\A.ZIP", 13),
              kOutcomeTempArchiveFailed);
    EXPECT_EQ(failure.Outcome, kOutcomeTempArchiveFailed);
    EXPECT_EQ(failure.MessageId, 5);
    EXPECT_STREQ(failure.Path, "C:\\W\\~EXB0000\\A.ZIP");
    EXPECT_EQ(failure.Number, 13);

    // A later failure replaces the whole record, a missing path included.
    EXPECT_EQ(Fail(&failure, kOutcomeExpansionFailed), kOutcomeExpansionFailed);
    EXPECT_EQ(failure.MessageId, 0);
    EXPECT_STREQ(failure.Path, "");
    EXPECT_EQ(failure.Number, 0);

    const std::string longest(kFailurePathSize - 1, 'p');
    Fail(&failure, kOutcomeDirChainFailed, 9, longest.c_str());
    EXPECT_EQ(std::string(failure.Path), longest);
    const std::string tooLong = longest + "qr";
    Fail(&failure, kOutcomeDirChainFailed, 9, tooLong.c_str());
    EXPECT_EQ(std::string(failure.Path), longest);
}

}  // namespace
}  // namespace sfx
