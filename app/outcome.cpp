/*
 * Maps a run's outcome code to the message shown and whether the extracted files are then deleted;
 * it keeps no state.
 */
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
            // Codes without a case, such as -9, land here, the one reaction that asks for
            // clean-up.
            return {OutcomeMessage::ExtractFailed, true};
    }
}

}  // namespace sfx
