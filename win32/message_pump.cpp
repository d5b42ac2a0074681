/*
 * Dispatches the calling thread's waiting messages and returns without blocking when none remain.
 */
#include "win32/message_pump.h"

#include <windows.h>

namespace sfx {

void DrainMessageQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace sfx
