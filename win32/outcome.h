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

// What became of the setup program.
enum class SetupRunState {
    NotConfigured,  // no setup command: nothing was started
    NotStarted,     // it could not be started (message 4 reported)
    Finished,       // it ran; its exit code is known
    CodeUnknown,    // it ran but its exit code could not be read
};

// The stub's exit code: a failed run exits with its outcome's absolute value
// (1 to 14); a run that started the setup program with that program's own
// exit code, 16 when it could not be started and 17 when its code could not
// be read; a run without a setup command with 0.
int ExitCodeFor(OutcomeCode outcome, SetupRunState setup, uint32_t setupExitCode);

}  // namespace sfx
