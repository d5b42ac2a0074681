#include "app/outcome.h"

namespace sfx {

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
            return {OutcomeMessage::DecompressFailed, false};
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
