// An installer with its texts in several languages, on the display of a
// user of another language: the prompt, the password dialog and the progress
// window come in the user's language, or in the first one packed when the
// user's is not among them. Screenshots of each are saved for review under
// <build>/screenshots/ (prompt-de.png and so on). Run by ctest once per
// locale with LC_ALL set (tests/languages.cmake): Wine takes the user's
// language from it as the process tree starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_run.h"
#include "support/win/gui_driver.h"

namespace sfx::gui {
namespace {

using test::To1252;

constexpr int kSentenceId = 200;  // the sentence of either dialog

std::string UserLocale() {
    char value[64];
    const DWORD n = GetEnvironmentVariableA("LC_ALL", value, sizeof(value));
    return n > 0 && n < sizeof(value) ? std::string(value, n) : std::string();
}

TEST(UserLanguageGui, PromptPasswordAndProgressInTheUsersLanguage) {
    struct Case {
        const char* locale;
        std::vector<const char*> languages;
        const char* shown;
        const char* prompt;
    } cases[] = {
        {"de_DE.UTF-8", {"en", "de"}, "de",
         "Hiermit wird Rekenpakket installiert. M\xC3\xB6" "chten Sie fortfahren?"},
        {"es_ES.UTF-8", {"es", "en"}, "es", "Esto instalar\xC3\xA1 Rekenpakket. \xC2\xBF" "Desea continuar?"},
        // Not among them: the first one packed.
        {"it_IT.UTF-8", {"fr", "en"}, "fr", "Ce programme va installer Rekenpakket. Voulez-vous continuer ?"},
    };
    const Case* found = nullptr;
    for (const Case& c : cases) {
        if (UserLocale() == c.locale) found = &c;
    }
    if (found == nullptr) GTEST_SKIP() << "run by ctest as a German, Spanish and Italian user";
    {
        const Case& c = *found;
        const texts::TextSet set = test::BuiltInSets({c.shown}).front();
        const std::string caption = To1252(set.Text(texts::TextKey::Caption));
        const std::string windowCaption = To1252(set.windowCaption);
        GuiRun run;
        const size_t recordSize = 8u << 20;
        run.Build(test::StubWithLanguages(test::BuiltInSets(c.languages)),
                  Settings("Rekenpakket", "Sesam"),
                  {test::FileRecord("ONE.BIN", test::NoiseBytes(recordSize, 1), 0x22A8, 0x709B, true),
                   test::FileRecord("TWO.BIN", test::NoiseBytes(recordSize, 2), 0x22A8, 0x709B, true)});
        run.Start();

        HWND box = run.WaitForWindow(kDialogClass, caption.c_str());
        ASSERT_NE(box, nullptr) << "no prompt captioned " << caption;
        EXPECT_EQ(MessageBoxText(box), To1252(c.prompt));
        Sleep(300);
        SaveWindowScreenshot(box, std::string("prompt-") + c.shown);
        AnswerMessageBox(box, IDYES);
        // The password dialog has the same caption in every language but Dutch.
        ASSERT_TRUE(WaitForWindowGone(box, 10000));

        HWND dialog = run.WaitForWindow(kDialogClass, windowCaption.c_str());
        ASSERT_NE(dialog, nullptr) << "no password dialog captioned " << windowCaption;
        EXPECT_EQ(WindowText(GetDlgItem(dialog, kSentenceId)),
                  To1252(set.Text(texts::TextKey::PasswordText)));
        EXPECT_EQ(WindowText(GetDlgItem(dialog, IDOK)), To1252(set.Text(texts::TextKey::PasswordOk)));
        TypeText(GetDlgItem(dialog, kPasswordEditId), "Sesam");
        ASSERT_TRUE(WaitUntil(
            [&] { return WindowTextLength(GetDlgItem(dialog, kPasswordEditId)) == 5; }, 10000));
        Sleep(300);
        SaveWindowScreenshot(dialog, std::string("password-") + c.shown);
        ClickButton(dialog, IDOK);

        HWND progress = run.WaitForWindow(kProgressClass, windowCaption.c_str());
        if (progress != nullptr) {
            EXPECT_EQ(WindowText(GetDlgItem(progress, kSentenceId)),
                      To1252(set.Text(texts::TextKey::ProgressText)));
            RECT rect;
            GetWindowRect(progress, &rect);
            MoveWindowAside(progress, 0, GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top));
            Sleep(300);
            SaveWindowScreenshot(progress, std::string("progress-") + c.shown);
        } else {
            ADD_FAILURE() << "no progress window captioned " << windowCaption;
        }
        EXPECT_EQ(run.Finish(), 0u);
    }
}

// The real packer with a vendor's wording, seen by a German user: the
// prompt is German with the product title in it, and the caption of every
// window and the progress sentence are the vendor's.
TEST(UserLanguageGui, TheVendorsCaptionAndProgressSentenceShow) {
    if (UserLocale() != "de_DE.UTF-8") GTEST_SKIP() << "run by ctest as a German user";
    GuiRun run;
    test::ScratchDir payload{"payload"};
    const size_t recordSize = 8u << 20;
    test::WriteBytes(payload / "ONE.BIN", test::NoiseBytes(recordSize, 1));
    test::WriteBytes(payload / "TWO.BIN", test::NoiseBytes(recordSize, 2));
    const std::string textsFile = payload.path() + "-texts.txt";
    test::WriteText(textsFile,
                    "caption = MyApp Setup\n"
                    "[de]\n"
                    "progress_text = Bitte warten, MyApp entpackt seine Dateien.\n");
    test::RunOptions pack;
    pack.args = {"pack", "-q", "--stub", test::StubPath(), "--language", "de,en", "--texts",
                 textsFile, "--title", "Rekenpakket", "--password", "Sesam", "--level", "1",
                 "-o", run.exe(), payload.path()};
    ASSERT_EQ(test::RunStub(test::BuildPath("sfxpack.exe"), pack).exitCode, 0u);
    DeleteFileA(textsFile.c_str());
    run.Start();

    HWND box = run.WaitForWindow(kDialogClass, "MyApp Setup");
    ASSERT_NE(box, nullptr) << "no prompt captioned MyApp Setup";
    EXPECT_EQ(MessageBoxText(box),
              To1252("Hiermit wird Rekenpakket installiert. M\xC3\xB6" "chten Sie fortfahren?"));
    AnswerMessageBox(box, IDYES);
    ASSERT_TRUE(WaitForWindowGone(box, 10000));
    HWND dialog = run.WaitForWindow(kDialogClass, "MyApp Setup");
    ASSERT_NE(dialog, nullptr) << "no password dialog captioned MyApp Setup";
    TypeText(GetDlgItem(dialog, kPasswordEditId), "Sesam");
    ASSERT_TRUE(WaitUntil(
        [&] { return WindowTextLength(GetDlgItem(dialog, kPasswordEditId)) == 5; }, 10000));
    ClickButton(dialog, IDOK);
    HWND progress = run.WaitForWindow(kProgressClass, "MyApp Setup");
    if (progress != nullptr) {
        EXPECT_EQ(WindowText(GetDlgItem(progress, kSentenceId)),
                  "Bitte warten, MyApp entpackt seine Dateien.");
    } else {
        ADD_FAILURE() << "no progress window captioned MyApp Setup";
    }
    EXPECT_EQ(run.Finish(), 0u);
}

}  // namespace
}  // namespace sfx::gui
