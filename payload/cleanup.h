// Removing what the run extracted, by walking the payload records again.
#pragma once

#include <windows.h>

#include "app/outcome.h"

namespace sfx {

OutcomeCode CleanupPayload(HINSTANCE instance);

}  // namespace sfx
