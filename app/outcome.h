// The outcome codes of a run, what the entry point shows for each, whether it
// cleans up after it, and the process exit code it becomes. Portable.
#pragma once

#include <cstdint>

namespace sfx {

using OutcomeCode = int8_t;

constexpr OutcomeCode kOutcomeSuccess = 0;
constexpr OutcomeCode kOutcomeNoConfigResource = -1;
constexpr OutcomeCode kOutcomeBadConfigBlock = -2;
constexpr OutcomeCode kOutcomeNoRecords = -3;
constexpr OutcomeCode kOutcomeCannotOpenSelf = -4;
constexpr OutcomeCode kOutcomeBadFileLength = -5;
constexpr OutcomeCode kOutcomeShortRecordRead = -6;
constexpr OutcomeCode kOutcomeBadRecordField = -7;
constexpr OutcomeCode kOutcomeTempArchiveFailed = -8;
constexpr OutcomeCode kOutcomeChunkReadFailed = -9;
constexpr OutcomeCode kOutcomeChunkWriteFailed = -10;
constexpr OutcomeCode kOutcomeWrongPassword = -11;
constexpr OutcomeCode kOutcomeDeclined = -12;
constexpr OutcomeCode kOutcomeDirChainFailed = -13;
constexpr OutcomeCode kOutcomeExpansionFailed = -14;

enum class OutcomeMessage {
    None,               // nothing is shown
    ExtractFailed,      // string 3 with the code
    BadFormat,          // string 10
    WrongPassword,      // string 7
    DecompressFailed,   // string 11 with the failed name
};

struct OutcomeReaction {
    OutcomeMessage message;
    bool cleanup;  // CleanupPayload after the message
};

// The entry point's reaction to a run's outcome code (0 included).
OutcomeReaction ReactionFor(OutcomeCode code);

// Process exit codes beyond the outcome codes' absolute values.
constexpr int kExitNoWorkDir = 15;
constexpr int kExitSetupNotStarted = 16;
constexpr int kExitSetupCodeUnknown = 17;

}  // namespace sfx
