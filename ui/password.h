// The password gate, asked before anything is extracted.
#pragma once

#include <windows.h>

#include "win32/messages.h"

namespace sfx {

// What dialog 102 ends with when the typed password was right; a wrong one
// ends it with 0, and a dialog that cannot be created gives -1.
constexpr INT_PTR kPasswordAccepted = 0x5A;

// The password gate's inputs: the configured password and the -p option.
struct PasswordGate {
    const char* Password;             // the configured one
    const char* CommandLinePassword;  // empty when no -p was given
    bool CommandLinePasswordTooLong;
};

// Compares the -p password, or in interactive mode the one typed into dialog
// 102 (from sink.Instance), with the configured Password. True when they are
// the same. In silent mode the -p value is compared even when empty, so no
// -p fails the gate.
bool CheckPassword(const MessageSink& sink, const PasswordGate& gate);

// Dialog 102: edit field 104 limited to 39 characters, centred; OK (or Enter)
// ends the dialog with kPasswordAccepted or 0. Escape does nothing. The
// dialog's parameter (lParam of WM_INITDIALOG) is the configured password.
INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sfx
