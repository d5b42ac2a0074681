/*
 * Checks the built-in texts, their keys and languages, and the rules a replacement text must meet.
 * Texts are stored by key number, and AllKeys tells for each key its name, its string id and
 * whether the text goes through the formatting function. For formatted texts ReadConversions lists
 * the conversions, and CheckReplacement compares that list with the one of the text being
 * replaced. ReplaceText itself only stores, so the check is a separate call.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pack/text/codepage.h"
#include "texts/stub_texts.h"

namespace sfx::texts {
namespace {

TEST(StubTexts, KeysAreUniqueAndCoverTheStringTable) {
    std::set<std::string> names;
    std::set<uint16_t> ids;
    for (size_t i = 0; i < kTextKeyCount; ++i) {
        const KeyInfo& info = AllKeys()[i];
        // A key's value must equal its index, because texts[] is indexed by key further down.
        EXPECT_EQ(static_cast<size_t>(info.key), i) << info.name;
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        TextKey found;
        ASSERT_TRUE(FindKey(info.name, &found)) << info.name;
        EXPECT_EQ(found, info.key);
        // An id of 0 means that the text has no place in the string table. Several keys may share
        // it, so it is left out of the uniqueness check.
        if (info.stringId != 0) EXPECT_TRUE(ids.insert(info.stringId).second) << info.name;
        // Only the message texts go through the formatting function; the
        // caption (string 1) is shown as written.
        EXPECT_EQ(info.formatted, info.stringId > 1) << info.name;
    }
    EXPECT_EQ(ids, (std::set<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    TextKey key;
    // Names are matched by case: the key is written "caption".
    EXPECT_FALSE(FindKey("Caption", &key));
    EXPECT_FALSE(FindKey("", &key));
}

// Every translation keeps the Dutch conversions in their order and fits the
// stub's 128-byte buffers: at most 127 bytes once converted to the ANSI code
// page of the systems that use the language (1252 for all five), and in
// UTF-8 too, for systems set to the UTF-8 code page. The Dutch texts are
// plain ASCII.
TEST(StubTexts, EveryLanguageKeepsTheConversionsAndFitsTheBuffers) {
    const Language& dutch = StubLanguage();
    EXPECT_STREQ(dutch.tag, "nl");
    std::set<std::string> tags;
    std::set<uint16_t> languageIds;
    for (const Language& language : AllLanguages()) {
        EXPECT_TRUE(tags.insert(language.tag).second) << language.tag;
        EXPECT_TRUE(languageIds.insert(language.languageId).second) << language.tag;
        // The addresses are compared, so both lookups must return the element of AllLanguages and
        // not a copy.
        EXPECT_EQ(FindLanguage(language.tag), &language);
        EXPECT_EQ(FindLanguageById(language.languageId), &language);
        // Stops the test on another code page, since the conversion below is fixed to 1252.
        ASSERT_EQ(language.ansiCodePage, 1252) << language.tag;
        const TextSet set = BuiltInTexts(language);
        for (size_t i = 0; i < kTextKeyCount; ++i) {
            const KeyInfo& info = AllKeys()[i];
            const std::string& text = set.texts[i];
            const std::string where = std::string(language.tag) + " " + info.name;
            EXPECT_FALSE(text.empty()) << where;
            std::string ansi, error;
            ASSERT_TRUE(pack::Utf8ToCodePage(text, pack::CodePage::Windows1252, where, &ansi,
                                             &error))
                << error;
            EXPECT_LE(ansi.size(), kMaxTextBytes) << where;
            // The tighter of the two limits: an accented letter takes one byte in 1252 but two in
            // UTF-8.
            EXPECT_LE(text.size(), kMaxTextBytes) << where;
            if (&language == &dutch) {
                // Equality proves plain ASCII, because a character beyond it takes one byte in
                // 1252 and at least two in UTF-8.
                EXPECT_EQ(ansi, text) << where << " is not ASCII";
            }
            std::string conversions, dutchConversions, problem;
            ASSERT_TRUE(ReadConversions(text, &conversions, &problem)) << where << problem;
            ASSERT_TRUE(ReadConversions(dutch.texts[i], &dutchConversions, &problem));
            if (info.formatted) {
                EXPECT_EQ(conversions, dutchConversions) << where;
                EXPECT_TRUE(CheckReplacement(info.key, dutch.texts[i], text, &error)) << error;
            } else {
                // Stricter than CheckReplacement, which lets a percent sign pass in a text that is
                // shown as written.
                EXPECT_EQ(text.find('%'), std::string::npos) << where;
            }
        }
        EXPECT_LE(set.windowCaption.size(), kMaxTextBytes) << language.tag;
    }
    EXPECT_EQ(tags, (std::set<std::string>{"nl", "en", "de", "fr", "es"}));
    EXPECT_EQ(FindLanguage("NL"), nullptr);
    EXPECT_EQ(FindLanguage("it"), nullptr);
}

TEST(StubTexts, TheWindowsCaptionFollowsTheVendorsCaption) {
    TextSet set = BuiltInTexts(StubLanguage());
    // The built-in window caption is a text of its own, here with a small "exe", until the caption
    // is replaced; from then on both hold the new text. Replacing another key leaves it alone.
    EXPECT_EQ(set.windowCaption, "Korvane self-extracting exe");
    EXPECT_EQ(set.Text(TextKey::Caption), "Korvane self-extracting EXE");
    ReplaceText(&set, TextKey::Caption, "Rekenpakket Setup");
    EXPECT_EQ(set.windowCaption, "Rekenpakket Setup");
    EXPECT_EQ(set.Text(TextKey::Caption), "Rekenpakket Setup");
    ReplaceText(&set, TextKey::ProgressText, "Een ogenblik");
    EXPECT_EQ(set.windowCaption, "Rekenpakket Setup");
    EXPECT_EQ(set.Text(TextKey::ProgressText), "Een ogenblik");
    EXPECT_EQ(BuiltInTexts(*FindLanguage("de")).windowCaption, "Korvane selbstentpackende EXE");
}

TEST(StubTexts, ReadsTheConversionsTheFormattingFunctionWouldSee) {
    struct Case {
        const char* text;
        bool ok;
        const char* result;  // the conversions, or the piece named
    } cases[] = {
        {"no conversion", true, ""},
        {"%s then %d", true, "sd"},
        {"%d%s%d", true, "dsd"},
        {"100%% sure, %s", true, "s"},
        {"%%s is no conversion", true, ""},
        {"%n", false, "\"%n\""},
        {"%x", false, "\"%x\""},
        {"%S", false, "\"%S\""},
        {"%ls", false, "\"%ls\""},
        {"%5d", false, "\"%5d\""},
        {"%-20s", false, "\"%-20s\""},
        {"%.3s", false, "\"%.3s\""},
        {"ends in %", false, "a % at the end"},
        {"%%%", false, "a % at the end"},
        {"%", false, "a % at the end"},
        {"% d", false, "\"% d\""},
        {"%lllllllllld", false, "\"%llllllll\""},
    };
    for (const Case& c : cases) {
        // The old content must be cleared, or a text without conversions would return "junk".
        std::string conversions = "junk", problem;
        ASSERT_EQ(ReadConversions(c.text, &conversions, &problem), c.ok) << c.text;
        EXPECT_EQ(c.ok ? conversions : problem, c.result) << c.text;
    }
}

TEST(StubTexts, AReplacementKeepsExactlyTheConversionsInOrder) {
    struct Case {
        TextKey key;
        const char* text;
        const char* error;  // empty: accepted; else words of the message
    } cases[] = {
        {TextKey::CannotCreateFile, "Cannot make %s (error %d).", ""},
        {TextKey::CannotCreateFile, "Error %d making %s.",
         "cannot_create_file must hold %s and then %d, as the text it replaces, in that order; "
         "it holds %d and then %s"},
        {TextKey::CannotCreateFile, "Cannot make %s.", "it holds %s"},
        {TextKey::CannotCreateFile, "Cannot make %s (%d) %d.", "it holds %s, %d and then %d"},
        {TextKey::ConfirmInstall, "Install %s now?", ""},
        {TextKey::ConfirmInstall, "Install now?", "confirm_install must hold %s"},
        {TextKey::ConfirmInstall, "Install %s at 100%%?", ""},
        {TextKey::ConfirmInstall, "Install %s%n?",
         "the text of confirm_install holds \"%n\", which the installer would pass to its "
         "formatting function; it may hold %s (write %% for a percent sign)"},
        {TextKey::WrongPassword, "Wrong password: %s", "wrong_password must hold no conversion"},
        {TextKey::WrongPassword, "100%", "wrong_password holds a % at the end"},
        {TextKey::ExtractFailed, "Failed (%d).", ""},
        {TextKey::ExtractFailed, "Failed (%u).", "extract_failed holds \"%u\""},
        // Shown as written: any percent sign is harmless.
        {TextKey::Caption, "100% Setup %s", ""},
        {TextKey::ProgressText, "%n%s%", ""},
    };
    for (const Case& c : cases) {
        const std::string original = StubLanguage().texts[static_cast<size_t>(c.key)];
        std::string error;
        const bool ok = CheckReplacement(c.key, original, c.text, &error);
        // The empty string marks a text to be accepted, and the message is searched for the given
        // words only after a refusal.
        EXPECT_EQ(ok, c.error[0] == '\0') << c.text << ": " << error;
        if (!ok) EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace sfx::texts
