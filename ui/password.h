// The install prompt and the password gate, asked before anything is extracted.
#pragma once

#include <windows.h>

namespace sfx {

// Asks "Dit zal <title> installeren. Wilt u doorgaan?" with Yes and No when a
// product title is configured and the stub is not silent. False only when the
// answer was No.
bool ConfirmInstall(const char* productTitle);

// Compares the -p password, or in interactive mode the one typed into dialog
// 102, with the configured Password. True when they are the same.
bool CheckPassword();

INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sfx
