#include "ui/password.h"

#include "format/config_block.h"
#include "res/resource_ids.h"
#include "ui/progress_window.h"
#include "win32/text_language.h"

namespace sfx {

namespace {

// The edit field holds at most 39 characters, like the configured password.
constexpr int kMaxPasswordLength = static_cast<int>(kPasswordSize) - 1;

// Reads the typed password and compares it with the configured one. A text
// longer than 39 characters (only a program setting the field's text can put
// one there: the limit stops typing and pasting) equals no configured
// password, so it is refused rather than cut to a prefix that might match.
bool TypedPasswordMatches(HWND dialog) {
    const auto* password = reinterpret_cast<const char*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (password == nullptr) return false;
    HWND edit = GetDlgItem(dialog, IDC_PASSWORD_EDIT);
    if (GetWindowTextLengthA(edit) > kMaxPasswordLength) return false;
    char typed[kPasswordSize] = {};
    GetWindowTextA(edit, typed, sizeof(typed));
    const bool matches = lstrcmpA(typed, password) == 0;
    SecureZeroMemory(typed, sizeof(typed));
    return matches;
}

}  // namespace

bool CheckPassword(const MessageSink& sink, const PasswordGate& gate) {
    // A -p value that did not fit was emptied by the option parser; it still
    // counts as given and can match nothing.
    if (gate.CommandLinePasswordTooLong) return false;
    if (gate.CommandLinePassword[0] != '\0' || sink.SilentMode) {
        return lstrcmpA(gate.CommandLinePassword, gate.Password) == 0;
    }
    const LPARAM password = reinterpret_cast<LPARAM>(gate.Password);
    const LPCDLGTEMPLATEA dialog = FindStubDialog(sink.Instance, sink.Language, IDD_PASSWORD);
    const INT_PTR result =
        dialog != nullptr
            ? DialogBoxIndirectParamA(sink.Instance, dialog, nullptr, PasswordDlgProc, password)
            : DialogBoxParamA(sink.Instance, MAKEINTRESOURCEA(IDD_PASSWORD), nullptr,
                              PasswordDlgProc, password);
    return result == kPasswordAccepted;
}

INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            SendDlgItemMessageA(dialog, IDC_PASSWORD_EDIT, EM_LIMITTEXT, kMaxPasswordLength, 0);
            CentreWindowOnScreen(dialog);
            return TRUE;  // the focus goes to the edit field
        case WM_COMMAND:
            // Only OK, or Enter through the default button; IDCANCEL from
            // the Escape key is ignored, so OK is the only way out.
            if (wParam == IDOK) {
                EndDialog(dialog, TypedPasswordMatches(dialog) ? kPasswordAccepted : 0);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace sfx
