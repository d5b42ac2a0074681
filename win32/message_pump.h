// Draining the thread's message queue: the stub has no message loop of its
// own, so the long operations call this to keep the window answering.
#pragma once

namespace sfx {

// PeekMessageA with PM_REMOVE for all windows of the thread, then
// TranslateMessage and DispatchMessageA, until the queue is empty.
void DrainMessageQueue();

}  // namespace sfx
