/*
 * Reads the vendor's file of replacement texts and checks what it yields or how it is refused.
 * Lines before the first section go to everyLanguage, and ReplacementsFor puts them in front of
 * those of the language's own section. ParseTextsFile also applies the limits on length, encoding
 * and conversions, so a bad text is reported with its line and key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/texts_file.h"

namespace sfx::texts {
namespace {

// The file printed for a language is complete, and reads back as exactly
// that language's texts.
TEST(TextsFile, APrintedFileReadsBackWhole) {
    for (const Language& language : AllLanguages()) {
        TextsFile file;
        std::string error;
        ASSERT_TRUE(ParseTextsFile(WriteTextsFile(language), &file, &error))
            << language.tag << ": " << error;
        ASSERT_EQ(file.everyLanguage.size(), kTextKeyCount) << language.tag;
        // Starts from the Dutch texts, so that in another language a text the file failed to
        // replace shows up as Dutch.
        TextSet set = BuiltInTexts(StubLanguage());
        for (const Replacement& r : file.everyLanguage) ReplaceText(&set, r.key, r.text);
        for (size_t i = 0; i < kTextKeyCount; ++i) {
            EXPECT_EQ(set.texts[i], language.texts[i]) << language.tag << " " << AllKeys()[i].name;
        }
    }
}

TEST(TextsFile, SectionsCommentsAndLineEnds) {
    // Mixes a byte order mark, both kinds of line end, an indented comment, spaces around "=" and
    // at a line's end, and a section without entries.
    const std::string content =
        "\xEF\xBB\xBF# vendor texts\r\n"
        "caption = MyApp Setup  \r\n"
        "\r\n"
        "   # indented comment\n"
        "progress_text=Please wait: 100%% of MyApp is coming\n"
        "[de]\n"
        "progress_text = Bitte warten, MyApp wird entpackt\n"
        "confirm_install =   %s jetzt installieren?\n"
        "[fr]\n";
    TextsFile file;
    std::string error;
    ASSERT_TRUE(ParseTextsFile(content, &file, &error)) << error;
    const std::vector<Replacement> german = ReplacementsFor(file, "de");
    // Two general texts, then two German ones. Both progress texts stay in the list, so applying
    // it in order lets the German one win.
    ASSERT_EQ(german.size(), 4u);
    EXPECT_EQ(german[0].key, TextKey::Caption);
    EXPECT_EQ(german[0].text, "MyApp Setup");
    // The doubled percent sign is kept as written; parsing does not unescape it.
    EXPECT_EQ(german[1].text, "Please wait: 100%% of MyApp is coming");
    EXPECT_EQ(german[2].text, "Bitte warten, MyApp wird entpackt");
    EXPECT_EQ(german[3].text, "%s jetzt installieren?");
    // A language without a section and one with an empty section both get the two general texts.
    EXPECT_EQ(ReplacementsFor(file, "en").size(), 2u);
    EXPECT_EQ(ReplacementsFor(file, "fr").size(), 2u);
    // The same object is parsed into again, so the earlier texts must be cleared.
    ASSERT_TRUE(ParseTextsFile("", &file, &error));
    EXPECT_TRUE(file.everyLanguage.empty());
}

TEST(TextsFile, RefusesNamingTheLineAndTheKey) {
    struct Case {
        std::string content;
        // Comment lines count towards the line number. A key may appear both generally and in a
        // section, as in the fourth case, where just the repeated [de] is refused. C2 85 is valid
        // UTF-8 for U+0085, a control character outside ASCII.
        const char* error;
    } cases[] = {
        {"caption MyApp", "line 1: a text is written as key = text"},
        {"# x\ncaptions = MyApp", "line 2: \"captions\" is no key"},
        {"caption = A\ncaption = B", "line 2: caption is given twice"},
        {"caption = A\n[de]\ncaption = B\n[de]\n", "line 4: the section [de] comes twice"},
        {"[it]\n", "line 1: [it] is not a language the installer offers"},
        {"[de\n", "line 1: a section is a language tag in brackets"},
        {"caption =  \n", "line 1: the text of caption is empty"},
        {"caption = caf\xE9\n", "line 1: the text of caption is not valid UTF-8"},
        {"caption = a\xC0\xAF", "not valid UTF-8"},
        {"caption = tab\there", "line 1: the text of caption holds a control character"},
        {"caption = x\xC2\x85y", "holds a control character"},
        {"bad_format = " + std::string(128, 'x'),
         "line 1: the text of bad_format is 128 bytes long in UTF-8; a text holds at most 127"},
        {"password_text = " + std::string(64, '\xC3') , "not valid UTF-8"},
        {"confirm_install = Install now?",
         "line 1: the text of confirm_install must hold %s, as the text it replaces"},
        {"cannot_create_file = %d: %s", "it holds %d and then %s"},
        {"start_failed = Error %n %d", "the text of start_failed holds \"%n\""},
    };
    for (const Case& c : cases) {
        TextsFile file;
        std::string error;
        EXPECT_FALSE(ParseTextsFile(c.content, &file, &error)) << c.content;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.content << ": " << error;
    }
    // 127 bytes, two of them per accented letter, fit.
    TextsFile file;
    std::string error;
    std::string fits;
    // 63 letters of two bytes make 126, so "x" brings the text to the limit of 127 and "xy" to
    // 128. Counting characters would accept both.
    for (int i = 0; i < 63; ++i) fits += "\xC3\xA9";
    EXPECT_TRUE(ParseTextsFile("bad_format = x" + fits, &file, &error)) << error;
    EXPECT_FALSE(ParseTextsFile("bad_format = xy" + fits, &file, &error));
}

}  // namespace
}  // namespace sfx::texts
