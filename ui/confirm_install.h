// The install prompt, asked before anything is extracted.
#pragma once

#include "win32/messages.h"

namespace sfx {

// Asks "Dit zal <title> installeren. Wilt u doorgaan?" with Yes and No when a
// product title is configured and the stub is not silent. False only when the
// answer was No (a box that cannot be shown counts as Yes).
bool ConfirmInstall(const MessageSink& sink, const char* productTitle);

}  // namespace sfx
