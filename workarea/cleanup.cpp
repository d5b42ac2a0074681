/*
 * Reports success for the payload clean-up without doing any work.
 */
#include "workarea/cleanup.h"

namespace sfx {

OutcomeCode CleanupPayload(HINSTANCE) { return kOutcomeSuccess; }

}  // namespace sfx
