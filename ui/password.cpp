#include "ui/password.h"

#include "app/stub_state.h"
#include "payload/config_load.h"

namespace sfx {

// Placeholder until the dialogs are built: no prompt, and only -p counts.
bool ConfirmInstall(const char*) { return true; }

bool CheckPassword() {
    return !Options.CommandLinePasswordTooLong &&
           lstrcmpA(Options.CommandLinePassword, Password) == 0;
}

INT_PTR CALLBACK PasswordDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace sfx
