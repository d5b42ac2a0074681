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

// The real packer under wine64: sfxpack.exe packs the stub as built with
// --language de,en (and a vendor's --texts), and the installer's silent log
// comes in the user's language: German for a German user, German again for
// a French one (not packed: the first given).
struct PackedRun : LanguageRun {
    ScratchDir payload{"payload"};

    // Packs payload with sfxpack.exe and the options; the exit code.
    DWORD Pack(const std::vector<std::string>& options) {
        WriteText(payload / "A.TXT", "alpha");
        RunOptions o;
        o.args = {"pack", "-q", "--stub", StubPath(), "-o", exe()};
        o.args.insert(o.args.end(), options.begin(), options.end());
        o.args.push_back(payload.path());
        return RunStub(BuildPath("sfxpack.exe"), o).exitCode;
    }
    // The installer cut by one byte: the damaged-file message.
    void Damage() {
        std::vector<uint8_t> bytes = ReadBytes(exe());
        bytes.pop_back();
        WriteBytes(exe(), bytes);
    }
};

TEST(UserLanguage, TheRealPackerGivesTheUsersLanguageOrTheFirstGiven) {
    REQUIRE_USER_LOCALE();
    const char* shown = UserLocale() == "de_DE.UTF-8"   ? "de"
                        : UserLocale() == "fr_FR.UTF-8" ? "de"
                        : UserLocale() == "en_US.UTF-8" ? "en"
                                                        : nullptr;
    if (shown == nullptr) GTEST_SKIP() << "a German, French and English user's test";
    PackedRun run;
    ASSERT_EQ(run.Pack({"--language", "de,en", "--password", "Sesam"}), 0u);
    EXPECT_EQ(run.Run().exitCode, 11u);
    EXPECT_EQ(run.Log(), Expected(shown, texts::TextKey::WrongPassword));
    ASSERT_EQ(run.Pack({"--language", "de,en"}), 0u);
    run.Damage();
    EXPECT_EQ(run.Run().exitCode, 5u);
    EXPECT_EQ(run.Log(), Expected(shown, texts::TextKey::BadFormat));
}

// A vendor's wording for every language: its texts are logged, and the
// installer holds the name of the stub's maker nowhere, in no text of any
// language (the caption and the progress sentence are the vendor's).
TEST(UserLanguage, TheVendorsTextsReplaceTheStubsOwn) {
    REQUIRE_USER_LOCALE();
    if (UserLocale() != "de_DE.UTF-8" && UserLocale() != "fr_FR.UTF-8") {
        GTEST_SKIP() << "a German and French user's test";
    }
    PackedRun run;
    const std::string file = run.payload.path() + "-texts.txt";
    WriteText(file,
              "caption = MyApp Setup\n"
              "progress_text = Please wait while MyApp unpacks its files\n"
              "[de]\n"
              "progress_text = Bitte warten, MyApp entpackt seine Dateien\n"
              "wrong_password = MyApp: das Kennwort ist falsch.\n");
    ASSERT_EQ(run.Pack({"--language", "de,en", "--password", "Sesam", "--texts", file}), 0u);
    DeleteFileA(file.c_str());
    EXPECT_EQ(run.Run().exitCode, 11u);
    EXPECT_EQ(run.Log(), LogLine("MyApp: das Kennwort ist falsch."));

    const std::vector<uint8_t> bytes = ReadBytes(run.exe());
    const std::string all(bytes.begin(), bytes.end());
    std::string wide;  // "Korvane" in UTF-16, as resources hold texts
    for (char c : std::string("Korvane")) wide += std::string(1, c) + '\0';
    EXPECT_EQ(all.find("Korvane"), std::string::npos);
    EXPECT_EQ(all.find(wide), std::string::npos);
    std::string progress;  // the German sentence as the dialog holds it
    for (char c : std::string("Bitte warten, MyApp entpackt")) progress += std::string(1, c) + '\0';
    EXPECT_NE(all.find(progress), std::string::npos);
}

}  // namespace
}  // namespace sfx::test
