// Removing a half-written file when the program is interrupted.
#pragma once

#include <string>

namespace sfx::pack {

// Removes a file when the program is interrupted (SIGINT, SIGTERM, SIGHUP;
// on Windows, Ctrl+C and closing the console) while the object lives, then
// ends the program as the signal would. One at a time: the signal handler
// can only reach process-wide state.
class RemoveOnInterrupt {
public:
    explicit RemoveOnInterrupt(const std::string& path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
};

// Holds back SIGINT, SIGTERM and SIGHUP on this thread while it lives; one
// that arrives meanwhile is delivered when it goes. Lets a file be created
// and its RemoveOnInterrupt set up as one step, so that no interrupt falls
// between the two. On Windows it does nothing.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    alignas(16) unsigned char saved_[128];  // the thread's signal mask before
};

}  // namespace sfx::pack
