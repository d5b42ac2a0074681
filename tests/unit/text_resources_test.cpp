/*
 * Turns texts into the resources of an installer and reads them back. BuildTextResources takes the
 * stub's two dialogs as patterns and makes for each TextSet a progress dialog, a password dialog
 * and a string block, in that order, with a list of the languages at the end if asked for. Results
 * are parsed again with the dialog, string block and language order readers, and a refusal is
 * recognised by words of its message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/language_order.h"
#include "format/string_block.h"
#include "texts/dialog_template.h"
#include "texts/text_resources.h"

namespace sfx::texts {
namespace {

TEST(TextResources, Utf8ToUtf16) {
    struct Case {
        const char* utf8;
        bool ok;
        std::u16string units;
    } cases[] = {
        {"", true, u""},
        {"OK", true, u"OK"},
        {"besch\xC3\xA4" "digt", true, u"besch\u00E4digt"},
        {"\xE2\x82\xAC", true, u"\u20AC"},
        {"\xF0\x9F\x98\x80", true, u"\U0001F600"},  // a surrogate pair
        {"\xE4", false, u""},                        // Latin-1, not UTF-8
        {"\xC0\xAF", false, u""},                    // overlong
        {"\xED\xA0\x80", false, u""},                // a surrogate
        {"ab\xE2\x82", false, u""},                  // cut short
    };
    for (const Case& c : cases) {
        std::u16string units;
        EXPECT_EQ(Utf8ToUtf16(c.utf8, &units), c.ok) << c.utf8;
        if (c.ok) EXPECT_EQ(units, c.units) << c.utf8;
    }
}

// A pattern with the sentence control and, if asked, the OK button that the password dialog needs.
// Both carry the text "Dutch", so a text left unreplaced would show.
std::vector<uint8_t> Dialog(bool withOk) {
    DialogTemplate d;
    d.caption = u"Korvane self-extracting exe";
    DialogItem sentence;
    sentence.id = kDialogSentenceId;
    sentence.text.kind = NameOrNumber::Kind::Text;
    sentence.text.text = u"Dutch";
    d.items.push_back(sentence);
    if (withOk) {
        DialogItem ok = sentence;
        ok.id = kPasswordOkId;
        d.items.push_back(ok);
    }
    return WriteDialogTemplate(d);
}

TEST(TextResources, EachLanguageGetsItsTableAndDialogsAndTheOrderListsThem) {
    std::vector<TextSet> sets = {BuiltInTexts(*FindLanguage("de")),
                                 BuiltInTexts(*FindLanguage("en"))};
    ReplaceText(&sets[1], TextKey::WrongPassword, "Wrong, \xE2\x82\xAC");
    std::vector<TextResource> out;
    std::string error;
    ASSERT_TRUE(BuildTextResources(Dialog(false), Dialog(true), sets, true, &out, &error)) << error;
    // Three resources for each of two languages, and the list: German at 0 to 2, English at 3 to
    // 5, the list at 6.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].type, kDialogType);
    EXPECT_EQ(out[0].id, kProgressDialogId);
    EXPECT_EQ(out[0].language, 0x0407);
    DialogTemplate progress;
    ASSERT_TRUE(ParseDialogTemplate(out[0].data.data(), out[0].data.size(), &progress, &error));
    EXPECT_EQ(progress.caption, u"Korvane selbstentpackende EXE");
    EXPECT_EQ(progress.items[0].text.text.substr(0, 12), u"Bitte warten");
    DialogTemplate password;
    ASSERT_TRUE(ParseDialogTemplate(out[4].data.data(), out[4].data.size(), &password, &error));
    EXPECT_EQ(out[4].language, 0x0409);
    EXPECT_EQ(password.items[1].text.text, u"OK");

    EXPECT_EQ(out[5].type, kStringTableType);
    EXPECT_EQ(out[5].id, 1);
    size_t offset = 0, units = 0;
    ASSERT_TRUE(FindStringInBlock(out[5].data.data(), out[5].data.size(), 7, &offset, &units));
    // Units are counted, not UTF-8 bytes: seven for "Wrong, " and one for the euro sign, which
    // takes three bytes in UTF-8.
    EXPECT_EQ(units, 8u);  // "Wrong, " and the euro sign
    // Seven units of two bytes come first, so U+20AC lies at 14 and 15, low byte first.
    EXPECT_EQ(out[5].data[offset + 14], 0xAC);
    EXPECT_EQ(out[5].data[offset + 15], 0x20);

    EXPECT_EQ(out[6].name, "LANGUAGES");
    EXPECT_EQ(out[6].language, 0);
    LanguageOrder order;
    ASSERT_TRUE(ParseLanguageOrder(out[6].data.data(), out[6].data.size(), &order));
    ASSERT_EQ(order.Count, 2u);
    // The list keeps the order in which the sets were given.
    EXPECT_EQ(order.Ids[0], 0x0407);
    EXPECT_EQ(order.Ids[1], 0x0409);

    ASSERT_TRUE(BuildTextResources(Dialog(false), Dialog(true), {sets[0]}, false, &out, &error));
    // Without the list one language gives three resources, and the seven from before must be gone
    // from the vector.
    EXPECT_EQ(out.size(), 3u);
}

TEST(TextResources, RefusesWhatCannotBeWritten) {
    const TextSet german = BuiltInTexts(*FindLanguage("de"));
    std::vector<TextResource> out;
    std::string error;
    EXPECT_FALSE(BuildTextResources(Dialog(false), Dialog(true), {}, true, &out, &error));
    EXPECT_FALSE(BuildTextResources(Dialog(false), Dialog(true), {german, german}, true, &out, &error));
    EXPECT_NE(error.find("a language is given twice"), std::string::npos) << error;
    // The second dialog has no OK control, so there is nowhere to put that text.
    EXPECT_FALSE(BuildTextResources(Dialog(false), Dialog(false), {german}, true, &out, &error));
    EXPECT_NE(error.find("dialog 102 lacks a control"), std::string::npos) << error;
    EXPECT_FALSE(BuildTextResources({1, 2, 3}, Dialog(true), {german}, true, &out, &error));
    EXPECT_NE(error.find("the stub's dialog 101"), std::string::npos) << error;
    TextSet broken = german;
    // ReplaceText stores the lone Latin-1 byte unchecked; it is refused when the text is converted
    // to UTF-16.
    ReplaceText(&broken, TextKey::BadFormat, "caf\xE9");
    EXPECT_FALSE(BuildTextResources(Dialog(false), Dialog(true), {broken}, true, &out, &error));
    EXPECT_NE(error.find("bad_format is not valid UTF-8"), std::string::npos) << error;
}

}  // namespace
}  // namespace sfx::texts
