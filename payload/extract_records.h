// The extraction run: prompt, password, and the walk over the payload records.
#pragma once

#include <windows.h>

#include "app/outcome.h"

namespace sfx {

// The record name shown by message 11 after an expansion failed.
extern char FailedRecordName[MAX_PATH];

OutcomeCode RunExtraction(HINSTANCE instance);

}  // namespace sfx
