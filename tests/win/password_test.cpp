// The install prompt and the password gate, answered from a second thread
// while the test thread sits in the message box or the dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/win/gui_driver.h"
#include "res/resource_ids.h"
#include "ui/confirm_install.h"
#include "ui/password.h"
#include "support/win/ui_thread.h"
#include "win/progress_window_support.h"

namespace {

namespace gui = sfx::gui;

constexpr DWORD kWaitMs = 10000;

class GateTest : public ::testing::Test {
public:
    // The gate with the configured password and the -p option as set.
    bool Check() const {
        const sfx::PasswordGate gate = {configured.c_str(), given.c_str(), givenTooLong};
        return sfx::CheckPassword(sink, gate);
    }

protected:
    void SetUp() override {
        sink.Instance = GetModuleHandleA(nullptr);
        SetConfiguredPassword("Geheim-42");
    }

    void SetConfiguredPassword(const char* text) { configured = text; }

    sfx::MessageSink sink;
    std::string configured;
    std::string given;  // the -p value
    bool givenTooLong = false;
};

// ---------------------------------------------------------------------------
// The install prompt.

TEST_F(GateTest, PromptAsksOnlyForATitleOutsideSilentMode) {
    struct Case { const char* title; bool silent; };
    const Case cases[] = {{"", false}, {"", true}, {"Rekenpakket 3.1", true}};
    for (const Case& c : cases) {
        sink.SilentMode = c.silent;
        sfx::test::NoWindowWatch watch(gui::kDialogClass, gui::kMessageBoxCaption, IDNO);
        EXPECT_TRUE(sfx::ConfirmInstall(sink, c.title))
            << '"' << c.title << "\" silent " << c.silent;
        EXPECT_FALSE(watch.Finish()) << "a box was shown for \"" << c.title << '"';
    }
}

// The box names the product (all of a 79-character title), offers Yes and No
// with Yes as default, and only No stops the run.
TEST_F(GateTest, PromptAnswers) {
    const std::string longTitle(79, 'T');
    struct Case { const char* title; int how; bool goesOn; };
    enum { kYes, kNo, kEnter };
    const Case cases[] = {
        {"Rekenpakket 3.1", kYes, true},
        {"Rekenpakket 3.1", kNo, false},
        {"Rekenpakket 3.1", kEnter, true},
        {longTitle.c_str(), kYes, true},
    };
    for (const Case& c : cases) {
        std::string shown;
        bool found = false, yes = false, no = false, cancel = true;
        bool yesIsDefault = false;
        bool result;
        {
            sfx::test::HelperThread answer([&] {
                HWND box = gui::WaitForTopWindow(GetCurrentProcessId(), gui::kDialogClass,
                                                 gui::kMessageBoxCaption, kWaitMs);
                if (box == nullptr) return;
                found = true;
                shown = gui::MessageBoxText(box);
                yes = GetDlgItem(box, IDYES) != nullptr;
                no = GetDlgItem(box, IDNO) != nullptr;
                cancel = GetDlgItem(box, IDCANCEL) != nullptr;
                yesIsDefault = (GetWindowLongPtrA(GetDlgItem(box, IDYES), GWL_STYLE) &
                                BS_TYPEMASK) == BS_DEFPUSHBUTTON;
                if (c.how == kYes) gui::AnswerMessageBox(box, IDYES);
                if (c.how == kNo) gui::AnswerMessageBox(box, IDNO);
                if (c.how == kEnter) gui::PressKey(GetDlgItem(box, IDYES), VK_RETURN);
                if (!gui::WaitForWindowGone(box, kWaitMs)) gui::AnswerMessageBox(box, IDNO);
            });
            result = sfx::ConfirmInstall(sink, c.title);
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(shown, std::string("Dit zal ") + c.title + " installeren. Wilt u doorgaan?");
        EXPECT_TRUE(yes);
        EXPECT_TRUE(no);
        EXPECT_FALSE(cancel);
        EXPECT_TRUE(yesIsDefault);
        EXPECT_EQ(result, c.goesOn) << "answer " << c.how;
    }
}

// ---------------------------------------------------------------------------
// The gate without a dialog: -p given, or silent mode.

TEST_F(GateTest, CommandLinePasswordOrSilentModeShowsNoDialog) {
    const std::string configured39(39, 'q');
    struct Case { bool silent; const char* given; bool tooLong; const char* configured; bool passes; };
    const Case cases[] = {
        {false, "Geheim-42", false, "Geheim-42", true},
        {false, "Geheim-43", false, "Geheim-42", false},
        {false, "geheim-42", false, "Geheim-42", false},  // letter case counts
        {true, "Geheim-42", false, "Geheim-42", true},
        {true, "Geheim-4", false, "Geheim-42", false},
        {true, "", false, "Geheim-42", false},            // silent without -p
        {false, configured39.c_str(), false, configured39.c_str(), true},
        // A -p value over 39 characters was emptied by the option parser and
        // matches nothing, not even in interactive mode.
        {false, "", true, configured39.c_str(), false},
        {true, "", true, configured39.c_str(), false},
    };
    for (const Case& c : cases) {
        sink.SilentMode = c.silent;
        given = c.given;
        givenTooLong = c.tooLong;
        SetConfiguredPassword(c.configured);
        sfx::test::NoWindowWatch watch(gui::kDialogClass, gui::kWindowCaption, IDOK);
        EXPECT_EQ(Check(), c.passes)
            << "-p\"" << c.given << "\" silent " << c.silent << " too long " << c.tooLong;
        EXPECT_FALSE(watch.Finish()) << "the dialog was shown";
    }
}

// A dialog that cannot be created (no template 102 in the module) fails.
TEST_F(GateTest, DialogThatCannotBeShownFails) {
    sink.Instance = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(sink.Instance, nullptr);
    sfx::test::NoWindowWatch watch(gui::kDialogClass, gui::kWindowCaption, IDOK);
    EXPECT_FALSE(Check());
    EXPECT_FALSE(watch.Finish());
}

// ---------------------------------------------------------------------------
// The password dialog.

struct DialogObservations {
    bool found = false;
    bool centred = false;
    bool focusOnEdit = false;
    LRESULT limit = 0;
    bool masked = false;
    std::string note;  // what went wrong inside the script
};

// Runs the test's gate in the dialog and drives the dialog with script,
// which returns when it has ended the dialog. A dialog still open after the
// script is ended with OK so that the test cannot hang.
template <typename Script>
bool RunDialog(const GateTest& test, Script script, DialogObservations* seen) {
    bool result = false;
    {
        const DWORD testThread = GetCurrentThreadId();
        sfx::test::HelperThread helper([&] {
            HWND dialog = gui::WaitForTopWindow(GetCurrentProcessId(), gui::kDialogClass,
                                                gui::kWindowCaption, kWaitMs);
            if (dialog == nullptr) return;
            seen->found = true;
            HWND edit = GetDlgItem(dialog, IDC_PASSWORD_EDIT);
            RECT rect;
            GetWindowRect(dialog, &rect);
            seen->centred =
                rect.left == (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2 &&
                rect.top == (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
            GUITHREADINFO info = {};
            info.cbSize = sizeof(info);
            GetGUIThreadInfo(testThread, &info);
            seen->focusOnEdit = info.hwndFocus == edit;
            seen->limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
            seen->masked = SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0) != 0;
            script(dialog, edit, seen);
            if (!gui::WaitForWindowGone(dialog, kWaitMs)) {
                seen->note += "dialog still open after the script; ";
                gui::ClickButton(dialog, IDOK);
                gui::WaitForWindowGone(dialog, kWaitMs);
            }
        });
        result = test.Check();
    }
    return result;
}

// Waits until the edit field holds length characters (posted typing is
// processed by the dialog's loop in its own time).
bool WaitForLength(HWND edit, int length) {
    return gui::WaitUntil([&] { return gui::WindowTextLength(edit) == length; }, kWaitMs);
}

TEST_F(GateTest, DialogAsShown) {
    DialogObservations seen;
    const bool passed = RunDialog(*this, [](HWND dialog, HWND edit, DialogObservations* s) {
        char caption[64] = {};
        GetWindowTextA(dialog, caption, sizeof(caption));
        if (std::strcmp(caption, "Korvane self-extracting exe") != 0) s->note += "caption; ";
        if (GetDlgItem(dialog, IDCANCEL) != nullptr) s->note += "has a Cancel button; ";
        if (GetWindowLongPtrA(dialog, GWL_STYLE) & WS_SYSMENU) s->note += "has a system menu; ";
        gui::TypeText(edit, "Geheim-42");
        if (!WaitForLength(edit, 9)) s->note += "typing; ";
        gui::ClickButton(dialog, IDOK);
    }, &seen);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.centred);
    EXPECT_TRUE(seen.focusOnEdit);
    EXPECT_EQ(seen.limit, 39);
    EXPECT_TRUE(seen.masked);
    EXPECT_EQ(seen.note, "");
    EXPECT_TRUE(passed);
}

// Typed with the keyboard's characters, then OK clicked or Enter pressed.
TEST_F(GateTest, TypedPasswords) {
    const std::string forty = std::string(39, 'k') + "X";
    struct Case { std::string configured; std::string typed; bool enter; bool passes; };
    const Case cases[] = {
        {"Geheim-42", "Geheim-42", false, true},
        {"Geheim-42", "Geheim-42", true, true},   // Enter acts as OK
        {"Geheim-42", "Geheim-43", false, false},
        {"Geheim-42", "GEHEIM-42", true, false},  // differs only in case
        {"Geheim-42", "", false, false},
        // Typing stops at 39 characters: the 40th is dropped.
        {std::string(39, 'k'), forty, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetConfiguredPassword(c.configured.c_str());
        DialogObservations seen;
        int length = -1;
        const bool passed = RunDialog(*this, [&](HWND dialog, HWND edit, DialogObservations* s) {
            gui::TypeText(edit, c.typed.c_str());
            const int expected = static_cast<int>(std::min<size_t>(c.typed.size(), 39));
            if (!WaitForLength(edit, expected)) s->note += "typing; ";
            Sleep(50);  // a 40th character would have arrived by now
            length = gui::WindowTextLength(edit);
            if (c.enter) {
                gui::PressKey(edit, VK_RETURN);
            } else {
                gui::ClickButton(dialog, IDOK);
            }
        }, &seen);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.note, "");
        EXPECT_EQ(length, static_cast<int>(std::min<size_t>(c.typed.size(), 39)));
        EXPECT_EQ(passed, c.passes);
    }
}

// Escape (IDCANCEL) and other commands leave the dialog open; only OK ends it.
TEST_F(GateTest, EscapeIsIgnored) {
    DialogObservations seen;
    bool openAfterEscape = false;
    const bool passed = RunDialog(*this, [&](HWND dialog, HWND edit, DialogObservations* s) {
        gui::TypeText(edit, "Geheim-42");
        if (!WaitForLength(edit, 9)) s->note += "typing; ";
        gui::PressKey(edit, VK_ESCAPE);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, EN_CHANGE), 0);  // not exactly IDOK
        Sleep(300);
        openAfterEscape = IsWindow(dialog) && IsWindowVisible(dialog);
        gui::PressKey(edit, VK_RETURN);
    }, &seen);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.note, "");
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(passed);
}

// Text put into the field by another program bypasses the field's limit; more
// than 39 characters cannot be the password, not even when the first 39 are.
TEST_F(GateTest, OverlongTextSetFromOutsideFails) {
    const std::string configured(39, 'z');
    SetConfiguredPassword(configured.c_str());
    struct Case { std::string text; bool passes; };
    const Case cases[] = {{configured, true}, {configured + "z", false}};
    for (const Case& c : cases) {
        DialogObservations seen;
        const bool passed = RunDialog(*this, [&](HWND dialog, HWND edit, DialogObservations* s) {
            if (!gui::SetWindowTextTo(edit, c.text.c_str())) s->note += "set text; ";
            gui::ClickButton(dialog, IDOK);
        }, &seen);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.note, "");
        EXPECT_EQ(passed, c.passes) << c.text.size() << " characters";
    }
}

}  // namespace
