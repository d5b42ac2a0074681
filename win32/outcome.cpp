/*
 * Carries a failure from the step that met it to the end of the process. Fail fills the caller's
 * record and hands the outcome back, ReactionFor turns that code into a message and a cleanup
 * choice, and ExitCodeFor turns it into the exit code, looking at the setup program's state only
 * after a success.
 */
#include "win32/outcome.h"

namespace sfx {

OutcomeCode Fail(Failure* failure, OutcomeCode outcome, uint16_t messageId, const char* path,
                 int32_t number) {
    failure->Outcome = outcome;
    failure->MessageId = messageId;
    failure->Number = number;
    size_t length = 0;
    if (path != nullptr) {
        // The extra 1 keeps room for the terminator: at most 519 of the 520 bytes hold text.
        while (path[length] != '\0' && length + 1 < kFailurePathSize) {
            failure->Path[length] = path[length];
            ++length;
        }
    }
    failure->Path[length] = '\0';
    return outcome;
}

OutcomeReaction ReactionFor(OutcomeCode code) {
    switch (code) {
        case kOutcomeSuccess:
            return {OutcomeMessage::None, false};
        case kOutcomeBadFileLength:
            return {OutcomeMessage::BadFormat, false};
        case kOutcomeWrongPassword:
            return {OutcomeMessage::WrongPassword, false};
        case kOutcomeDeclined:
            return {OutcomeMessage::None, false};
        case kOutcomeExpansionFailed:
            // The files extracted before, and the one that failed, would stay
            // in TEMP for good: nothing uses them after a failed run.
            return {OutcomeMessage::DecompressFailed, true};
        // An outcome without a case of its own lands here, so a newly added code reports
        // ExtractFailed and cleans up.
        default:
            return {OutcomeMessage::ExtractFailed, true};
    }
}

int ExitCodeFor(OutcomeCode outcome, SetupRunState setup, uint32_t setupExitCode) {
    if (outcome != kOutcomeSuccess) return outcome < 0 ? -outcome : outcome;
    switch (setup) {
        case SetupRunState::NotConfigured:
            return 0;
        case SetupRunState::NotStarted:
            return kExitSetupNotStarted;
        case SetupRunState::CodeUnknown:
            return kExitSetupCodeUnknown;
        case SetupRunState::Finished:
            return static_cast<int>(setupExitCode);
    }
    return 0;
}

}  // namespace sfx
