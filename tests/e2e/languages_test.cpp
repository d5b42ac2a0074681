// Installers with their texts in several languages, run silently under
// wine64 as users of several languages: the log is written in the user's
// language when the installer has it, else in the first one packed.
//
// Wine takes a process's UI language from LC_ALL or LANG as the process tree
// starts, not from the environment block a Windows process passes on; so the
// UserLanguage tests run once per locale, each run started by ctest with
// LC_ALL set (tests/languages.cmake), and pick their cases by it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/win/test_support_win.h"

namespace sfx::test {
namespace {

// The locale this test program runs in, as ctest set it: "de_DE.UTF-8".
std::string UserLocale() {
    char value[64];
    const DWORD n = GetEnvironmentVariableA("LC_ALL", value, sizeof(value));
    return n > 0 && n < sizeof(value) ? std::string(value, n) : std::string();
}

#define REQUIRE_USER_LOCALE()                                                     \
    if (UserLocale().empty()) GTEST_SKIP() << "run by ctest once per user language"

struct LanguageRun {
    ScratchDir dir{"lang"};
    ScratchDir temp{"temp"};
    std::string exe() const { return dir / "inst.exe"; }

    // An installer that is one byte shorter than its payload says: the stub
    // refuses it with the damaged-file message, whose translations hold
    // letters outside ASCII (beschädigt, endommagé, dañado).
    void BuildDamaged(const std::vector<uint8_t>& stub, const pack::InstallerSettings& settings) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(test::AssembleInstaller(stub, settings, {FileRecord("A.TXT", "alpha")},
                                            &bytes, &error))
            << error;
        bytes.pop_back();
        WriteBytes(exe(), bytes);
    }
    RunResult Run(std::vector<std::string> args = {"-s"}) {
        RunOptions o;
        o.args = std::move(args);
        o.temp = temp.dirPath();
        return RunStub(exe(), o);
    }
    std::string Log() const { return ReadText(dir / "SETUP.LOG"); }
};

std::string Expected(const char* tag, texts::TextKey key) {
    const texts::TextSet set = BuiltInSets({tag}).front();
    return LogLine(To1252(set.Text(key)));
}

TEST(UserLanguage, TheUsersLanguageOrTheFirstGivenIsLogged) {
    REQUIRE_USER_LOCALE();
    struct Case {
        const char* locale;                  // the user's
        std::vector<const char*> languages;  // as packed, the first is the fallback
        const char* shown;
    } cases[] = {
        {"de_DE.UTF-8", {"de", "en"}, "de"},
        {"de_DE.UTF-8", {"en", "fr", "de"}, "de"},
        {"de_DE.UTF-8", {"fr", "en"}, "fr"},
        // Austrian German: German by its primary language.
        {"de_AT.UTF-8", {"en", "de"}, "de"},
        {"en_US.UTF-8", {"de", "en"}, "en"},
        {"en_US.UTF-8", {"de"}, "de"},
        // Not among them: the first, where Windows' own fallback would take English.
        {"it_IT.UTF-8", {"de", "en"}, "de"},
        {"it_IT.UTF-8", {"fr", "nl", "en", "de", "es"}, "fr"},
        {"es_ES.UTF-8", {"fr", "nl", "en", "de", "es"}, "es"},
        {"fr_FR.UTF-8", {"nl", "fr"}, "fr"},
        {"nl_NL.UTF-8", {"en", "nl"}, "nl"},
    };
    int runs = 0;
    for (const Case& c : cases) {
        if (UserLocale() != c.locale) continue;
        ++runs;
        SCOPED_TRACE(std::string(c.languages.front()) + " first, " + c.shown + " expected");
        LanguageRun run;
        run.BuildDamaged(StubWithLanguages(BuiltInSets(c.languages)), pack::InstallerSettings());
        const RunResult r = run.Run();
        EXPECT_EQ(r.exitCode, 5u);
        EXPECT_EQ(run.Log(), Expected(c.shown, texts::TextKey::BadFormat));
    }
    EXPECT_GT(runs, 0) << "no case for the locale " << UserLocale();
}

// Every message of a run comes in the chosen language, formatted: here the
// wrong password and the extraction failure with its number.
TEST(UserLanguage, FormattedMessagesInTheChosenLanguage) {
    REQUIRE_USER_LOCALE();
    if (UserLocale() != "de_DE.UTF-8") GTEST_SKIP() << "a German user's test";
    LanguageRun run;
    const std::vector<uint8_t> stub = StubWithLanguages(BuiltInSets({"en", "de", "fr"}));
    pack::InstallerSettings settings;
    settings.password = "Sesam";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(test::AssembleInstaller(stub, settings, {FileRecord("A.TXT", "alpha")}, &bytes,
                                        &error))
        << error;
    WriteBytes(run.exe(), bytes);
    EXPECT_EQ(run.Run().exitCode, 11u);
    EXPECT_EQ(run.Log(), Expected("de", texts::TextKey::WrongPassword));

    // A record whose name leaves the working folder: -7, message 3 with it.
    test::RecordSpec escape = FileRecord("..\\EVIL.TXT", "x");
    ASSERT_TRUE(test::AssembleInstaller(stub, pack::InstallerSettings(), {escape}, &bytes, &error))
        << error;
    WriteBytes(run.exe(), bytes);
    EXPECT_EQ(run.Run().exitCode, 7u);
    EXPECT_EQ(run.Log(), LogLine("Entpacken fehlgeschlagen: extract lieferte -7"));
}

// Without the list of languages the stub loads its texts as Windows finds
// them: the stub as built is Dutch for everyone (here for the user of the
// run, German under ctest's German run, English otherwise).
TEST(UserLanguage, TheStubAsBuiltIsDutchForEveryone) {
    LanguageRun run;
    run.BuildDamaged(StubImage(), pack::InstallerSettings());
    EXPECT_EQ(run.Run().exitCode, 5u);
    EXPECT_EQ(run.Log(), Expected("nl", texts::TextKey::BadFormat));
}

}  // namespace
}  // namespace sfx::test
