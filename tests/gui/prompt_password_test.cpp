// The install prompt and the password dialog of a real installer, answered
// by the driver on the display while the stub runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/win/gui_driver.h"
#include "gui/gui_run.h"

namespace sfx::gui {
namespace {

constexpr char kWrongPasswordText[] = "U heeft een onjuist wachtwoord ingevoerd.";

// Waits for the stub's IDS_WRONG_PASSWORD, checks it and confirms it.
void ConfirmWrongPasswordBox(GuiRun& run) {
    HWND box = run.WaitForWindow(kDialogClass, kMessageBoxCaption);
    ASSERT_NE(box, nullptr) << "no message after the wrong password";
    EXPECT_EQ(MessageBoxText(box), kWrongPasswordText);
    AnswerMessageBox(box, IDOK);
}

TEST(Prompt, NoEndsTheRunWithoutAnythingFurther) {
    GuiRun run;
    run.Build(Settings("Rekenpakket 3.1", ""), SmallPayload());
    run.Start();
    HWND box = run.WaitForWindow(kDialogClass, kMessageBoxCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), "Dit zal Rekenpakket 3.1 installeren. Wilt u doorgaan?");
    // The progress window exists but is not shown yet.
    EXPECT_NE(FindTopWindow(run.pid(), kProgressClass, kWindowCaption), nullptr);
    EXPECT_EQ(FindTopWindow(run.pid(), kProgressClass, kWindowCaption, true), nullptr);
    AnswerMessageBox(box, IDNO);
    // Any further message would keep the stub waiting past the time-out.
    EXPECT_EQ(run.Finish(20000), 12u);
    EXPECT_EQ(run.FilesInTemp(), std::vector<std::string>{});
    EXPECT_FALSE(run.LogExists());
}

TEST(Prompt, YesExtracts) {
    GuiRun run;
    run.Build(Settings("Rekenpakket 3.1", ""), SmallPayload());
    run.Start();
    HWND box = run.WaitForWindow(kDialogClass, kMessageBoxCaption);
    ASSERT_NE(box, nullptr);
    AnswerMessageBox(box, IDYES);
    EXPECT_EQ(run.Finish(), 0u);
    EXPECT_EQ(test::ListTree(run.work()), SmallPayloadTree());
}

// The prompt comes first, then the password.
TEST(Prompt, ThenThePassword) {
    GuiRun run;
    run.Build(Settings("Rekenpakket", "Sesam"), SmallPayload());
    run.Start();
    HWND box = run.WaitForWindow(kDialogClass, kMessageBoxCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FindTopWindow(run.pid(), kDialogClass, kWindowCaption, true), nullptr);
    Sleep(300);  // painted, for the picture in the README (docs/images/)
    SaveWindowScreenshot(box, "prompt");
    AnswerMessageBox(box, IDYES);
    HWND dialog = run.WaitForWindow(kDialogClass, kWindowCaption);
    ASSERT_NE(dialog, nullptr);
    TypeText(GetDlgItem(dialog, kPasswordEditId), "Sesam");
    ASSERT_TRUE(WaitUntil([&] { return WindowTextLength(GetDlgItem(dialog, kPasswordEditId)) == 5; },
                          10000));
    Sleep(300);
    SaveWindowScreenshot(dialog, "password");
    ClickButton(dialog, IDOK);
    EXPECT_EQ(run.Finish(), 0u);
    EXPECT_EQ(test::ListTree(run.work()), SmallPayloadTree());
}

// Typed passwords: right ones extract, wrong ones and ones that differ only in
// letter case bring IDS_WRONG_PASSWORD and extract nothing.
TEST(PasswordDialog, TypedPasswords) {
    struct Case { const char* typed; bool enter; bool right; };
    const Case cases[] = {
        {"Sesam open u", false, true},
        {"Sesam open u", true, true},   // Enter acts as OK
        {"Sesam open", false, false},
        {"sesam open u", true, false},  // differs only in case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        GuiRun run;
        run.Build(Settings("", "Sesam open u"), SmallPayload());
        run.Start();
        HWND dialog = run.WaitForWindow(kDialogClass, kWindowCaption);
        ASSERT_NE(dialog, nullptr);
        HWND edit = GetDlgItem(dialog, kPasswordEditId);
        ASSERT_NE(edit, nullptr);
        TypeText(edit, c.typed);
        const int length = static_cast<int>(std::string(c.typed).size());
        ASSERT_TRUE(WaitUntil([&] { return WindowTextLength(edit) == length; }, 10000));
        if (c.enter) {
            PressKey(edit, VK_RETURN);
        } else {
            ClickButton(dialog, IDOK);
        }
        if (c.right) {
            EXPECT_EQ(run.Finish(), 0u);
            EXPECT_EQ(test::ListTree(run.work()), SmallPayloadTree());
        } else {
            ConfirmWrongPasswordBox(run);
            EXPECT_EQ(run.Finish(), 11u);
            EXPECT_EQ(run.FilesInTemp(), std::vector<std::string>{});
        }
    }
}

// Escape leaves the dialog open; typing stops at 39 characters.
TEST(PasswordDialog, EscapeIgnoredAndTypingStopsAt39) {
    const std::string password(39, 'w');
    GuiRun run;
    run.Build(Settings("", password), SmallPayload());
    run.Start();
    HWND dialog = run.WaitForWindow(kDialogClass, kWindowCaption);
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, kPasswordEditId);
    PressKey(edit, VK_ESCAPE);
    PressKey(dialog, VK_ESCAPE);
    Sleep(500);
    EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "Escape closed the dialog";
    TypeText(edit, (password + "www").c_str());
    ASSERT_TRUE(WaitUntil([&] { return WindowTextLength(edit) == 39; }, 10000));
    Sleep(200);
    EXPECT_EQ(WindowTextLength(edit), 39);
    EXPECT_EQ(WindowText(edit).size(), 39u);
    PressKey(edit, VK_RETURN);
    EXPECT_EQ(run.Finish(), 0u);
    EXPECT_EQ(test::ListTree(run.work()), SmallPayloadTree());
}

// -p takes the place of the dialog; so does silent mode, where no -p fails.
TEST(PasswordOption, NoDialogWithPOrSilentMode) {
    struct Case { std::vector<std::string> args; DWORD exitCode; const char* log; };
    const Case cases[] = {
        {{"-pSesam"}, 0, nullptr},
        {{"-pSesa"}, 11, nullptr},           // IDS_WRONG_PASSWORD in a box
        {{"-s", "-pSesam"}, 0, ""},
        {{"-s", "-psesam"}, 11, "U heeft een onjuist wachtwoord ingevoerd.\r\n"},
        {{"-s"}, 11, "U heeft een onjuist wachtwoord ingevoerd.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        GuiRun run;
        run.Build(Settings("", "Sesam"), SmallPayload());
        run.Start(c.args);
        const bool silent = c.args.front() == "-s";
        bool dialogSeen = false, anyVisible = false;
        if (c.exitCode == 11 && !silent) {
            ConfirmWrongPasswordBox(run);
        } else {
            // Watch the stub until it ends: no dialog, and in silent mode no
            // window at all.
            WaitUntil([&] {
                if (FindTopWindow(run.pid(), kDialogClass, kWindowCaption, true)) dialogSeen = true;
                if (silent && FindTopWindow(run.pid(), nullptr, nullptr, true)) anyVisible = true;
                return !run.process->Running();
            }, 30000);
        }
        EXPECT_FALSE(dialogSeen);
        EXPECT_FALSE(anyVisible);
        EXPECT_EQ(run.Finish(), c.exitCode);
        if (c.log != nullptr) {
            EXPECT_EQ(run.Log(), c.log);
        } else {
            EXPECT_FALSE(run.LogExists());
        }
        if (c.exitCode == 0) {
            EXPECT_EQ(test::ListTree(run.work()), SmallPayloadTree());
        } else {
            EXPECT_EQ(run.FilesInTemp(), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace sfx::gui
