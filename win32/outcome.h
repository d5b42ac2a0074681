// The outcome codes of a run, what the entry point shows for each, whether it
// cleans up after it, and the process exit code it becomes; and the failure
// record through which the layers below the entry point hand it the details
// of a failure to report. Portable.
#pragma once

#include <cstddef>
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

// What a failed step leaves for the entry point to report: its outcome and,
// when the failure has a message of its own shown before the outcome's, that
// message's string id with its arguments. A message with a path gets the
// path and then the number (%s, %d); one without gets the number alone.
// Nothing below the entry point shows a message itself.
constexpr size_t kFailurePathSize = 520;  // a directory level may be two paths long
struct Failure {
    OutcomeCode Outcome = kOutcomeSuccess;
    uint16_t MessageId = 0;  // 0: no message of its own
    int32_t Number = 0;
    char Path[kFailurePathSize] = {};
};

// Records a failure and returns its outcome, so that a step can end with
// `return Fail(failure, ...)`. A path longer than the record holds is cut.
OutcomeCode Fail(Failure* failure, OutcomeCode outcome, uint16_t messageId = 0,
                 const char* path = nullptr, int32_t number = 0);

enum class OutcomeMessage {
    None,               // nothing is shown
    ExtractFailed,      // IDS_EXTRACT_FAILED with the code
    BadFormat,          // IDS_BAD_FORMAT
    WrongPassword,      // IDS_WRONG_PASSWORD
    DecompressFailed,   // IDS_DECOMPRESS_FAILED with the failed name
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
    NotStarted,     // it could not be started (IDS_START_FAILED reported)
    Finished,       // it ran; its exit code is known
    CodeUnknown,    // it ran but its exit code could not be read
};

// The stub's exit code: a failed run exits with its outcome's absolute value
// (1 to 14); a run that started the setup program with that program's own
// exit code, 16 when it could not be started and 17 when its code could not
// be read; a run without a setup command with 0.
int ExitCodeFor(OutcomeCode outcome, SetupRunState setup, uint32_t setupExitCode);

}  // namespace sfx
