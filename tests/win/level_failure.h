// The failure record of a folder chain as text, for comparing in tests of
// the chain makers (by path and held).
#pragma once

#include <string>

#include "res/resource_ids.h"
#include "win32/outcome.h"

namespace sfx::test {

// "" when nothing was recorded, else the outcome, the message and the
// folder it names.
inline std::string RecordedFailure(const Failure& failure) {
    if (failure.Outcome == kOutcomeSuccess) return "";
    return std::to_string(failure.Outcome) + " message " + std::to_string(failure.MessageId) + ": " +
           failure.Path;
}

// IDS_CANNOT_CREATE_DIR for a level, with the outcome the run ends with.
inline std::string LevelFailed(const std::string& level) {
    return std::to_string(kOutcomeDirChainFailed) + " message " + std::to_string(IDS_CANNOT_CREATE_DIR) +
           ": " + level;
}

}  // namespace sfx::test
