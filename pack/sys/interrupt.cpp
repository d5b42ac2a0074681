/*
 * Deletes one registered file when a terminating signal or console event arrives, then lets the
 * default action end the process. RemoveOnInterrupt copies the path into a static buffer, sets the
 * armed flag and then installs the handler; its destructor takes the handler out before clearing
 * the flag, so the handler finds a complete path. InterruptsHeld covers the time before such a
 * guard exists by blocking the same signals.
 */
#include "pack/sys/interrupt.h"

#include <csignal>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace sfx::pack {

// The interrupt handler reaches only this process-wide state: the path as a
// fixed buffer, set before the handler is armed.
namespace {

#ifdef _WIN32
wchar_t gInterruptPath[32768];
#else
char gInterruptPath[4096];
#endif
volatile std::sig_atomic_t gInterruptArmed = 0;

#ifdef _WIN32

BOOL WINAPI ConsoleInterrupt(DWORD) {
    if (gInterruptArmed) DeleteFileW(gInterruptPath);
    return FALSE;  // the default handler ends the process
}

#else

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPreviousActions[3];

void OnInterrupt(int signal) {
    if (gInterruptArmed) unlink(gInterruptPath);
    // The signal is blocked while its own handler runs, so the raise takes effect, now with the
    // default action, once this function returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#endif

}  // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path) {
#ifdef _WIN32
    const std::wstring wide = fs::u8path(path).wstring();
    if (wide.size() >= sizeof(gInterruptPath) / sizeof(gInterruptPath[0])) return;
    wcscpy(gInterruptPath, wide.c_str());
    gInterruptArmed = 1;
    SetConsoleCtrlHandler(ConsoleInterrupt, TRUE);
#else
    // The terminating null needs a place too: 4095 bytes fit, 4096 do not. A longer path leaves
    // the guard unarmed, and the destructor then has nothing to undo.
    if (path.size() >= sizeof(gInterruptPath)) return;
    std::memcpy(gInterruptPath, path.c_str(), path.size() + 1);
    gInterruptArmed = 1;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &action, &gPreviousActions[i]);
#endif
}

#ifdef _WIN32
InterruptsHeld::InterruptsHeld() {}
InterruptsHeld::~InterruptsHeld() {}
#else
InterruptsHeld::InterruptsHeld() {
    static_assert(sizeof(sigset_t) <= sizeof(saved_) && alignof(sigset_t) <= 16,
                  "a signal mask fits");
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kInterruptSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

InterruptsHeld::~InterruptsHeld() {
    // Puts back the saved mask instead of unblocking the three signals, so one that the caller had
    // blocked stays blocked and holders can nest.
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}
#endif

RemoveOnInterrupt::~RemoveOnInterrupt() {
    if (!gInterruptArmed) return;
#ifdef _WIN32
    SetConsoleCtrlHandler(ConsoleInterrupt, FALSE);
#else
    for (size_t i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &gPreviousActions[i], nullptr);
#endif
    gInterruptArmed = 0;
}

}  // namespace sfx::pack
