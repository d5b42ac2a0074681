// The bounded wait for a window to go away. Portable: the clock, the test
// for the window and the message draining are passed in.
#pragma once

#include <cstdint>

namespace sfx {

constexpr uint32_t kWindowWaitMs = 5000;

// Polls until windowPresent() is false or limitMs have passed on ticks(),
// draining messages between polls. The elapsed time is an unsigned 32-bit
// difference, so a tick counter that wraps does not change the wait.
// Returns true when the window went before the limit.
template <typename Ticks, typename Present, typename Drain>
bool WaitForWindowGone(Ticks ticks, Present windowPresent, Drain drain,
                       uint32_t limitMs = kWindowWaitMs) {
    const uint32_t start = ticks();
    for (;;) {
        if (static_cast<uint32_t>(ticks() - start) >= limitMs) return false;
        drain();
        if (!windowPresent()) return true;
    }
}

}  // namespace sfx
