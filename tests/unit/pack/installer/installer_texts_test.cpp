// The installer's languages and wording written into the stub's resources:
// the checks as the stub will use the texts, the resources in place of the
// Dutch ones, and the languages read back.
#include "pack/installer/installer_texts.h"

#include <algorithm>

#include "pack/installer/stub_resources.h"
#include "unit/pack/texts_fixture.h"

namespace sfx::pack {
namespace {

// Turns a tag list into the pointers MakeTextSets takes. The check is an EXPECT because a gtest
// ASSERT cannot be used in a function that returns a value; after a bad list the caller goes on
// with whatever was filled in, and the test is marked as failed.
std::vector<const texts::Language*> Languages(const std::string& list) {
    std::vector<const texts::Language*> languages;
    std::string error;
    EXPECT_TRUE(ParseLanguageList(list, &languages, &error)) << error;
    return languages;
}

// Lists the resources of an image for tests that look at single entries. ReadStubResources also
// reports the section, which is not needed here and is dropped.
std::vector<Resource> ResourcesOf(const std::vector<uint8_t>& image) {
    PeSection section;
    std::vector<Resource> resources;
    std::string error;
    EXPECT_TRUE(ReadStubResources(image, &section, &resources, &error)) << error;
    return resources;
}

TEST(InstallerTexts, LanguageListsAreCheckedTagByTag) {
    const struct {
        const char* list;
        const char* error;  // empty: accepted
    } cases[] = {
        {"de", ""},
        {"de,en,nl,fr,es", ""},
        {"xx", "\"xx\" is not a language sfxpack offers; it offers nl, en, de, fr, es"},
        {"DE", "\"DE\" is not a language sfxpack offers; it offers nl, en, de, fr, es"},
        {"de, en", "\" en\" is not a language sfxpack offers; it offers nl, en, de, fr, es"},
        {"de,en,de", "de is given twice"},
        {"de,,en", "\"de,,en\" holds an empty language; give tags separated by commas (nl, en, "
                   "de, fr, es)"},
        {"de,", "\"de,\" holds an empty language; give tags separated by commas (nl, en, de, "
                "fr, es)"},
    };
    for (const auto& c : cases) {
        std::vector<const texts::Language*> languages;
        std::string error;
        // An empty expected error stands for success, so one field of the table gives both the
        // return value and the message. The comparison below is exact: an accepted list must leave
        // the error string empty.
        EXPECT_EQ(ParseLanguageList(c.list, &languages, &error), c.error[0] == '\0') << c.list;
        EXPECT_EQ(error, c.error) << c.list;
    }
    // The order given is kept, not the order in which sfxpack offers the languages: nl comes first
    // in the offer but second here.
    const std::vector<const texts::Language*> order = Languages("fr,nl");
    ASSERT_EQ(order.size(), 2u);
    EXPECT_STREQ(order[0]->tag, "fr");
    EXPECT_STREQ(order[1]->tag, "nl");
}

// Texts are checked as the stub will load them: converted to code page 1252
// and within its 127-byte buffers, the refusal naming key and language. The
// file's parser bounds the UTF-8 length already; a text built otherwise is
// checked here all the same.
TEST(InstallerTexts, TextsAreCheckedInTheLanguagesCodePage) {
    // The limit counts bytes after conversion, not UTF-8 bytes: the ellipsis and the euro sign in
    // the first case take three bytes each in UTF-8 but one each in 1252. The last two cases stand
    // on either side of the limit, 127 and 128.
    const struct {
        const char* what;
        texts::TextKey key;
        std::string text;
        const char* section;  // "" for every language
        std::string error;    // empty: accepted
    } cases[] = {
        {"1252's own letters", texts::TextKey::ProgressText, "Bitte warten: Übernahme … €", "de", ""},
        {"a letter 1252 lacks", texts::TextKey::ProgressText, "Proszę czekać", "de",
         "the text of progress_text for German (de) holds the character U+0119 (\"ę\"), which "
         "code page 1252 cannot carry"},
        {"a letter 1252 lacks, in every language", texts::TextKey::Caption, "MyApp Ω", "",
         "the text of caption for German (de) holds the character U+03A9 (\"Ω\"), which code "
         "page 1252 cannot carry"},
        {"127 bytes", texts::TextKey::WrongPassword, std::string(127, 'x'), "en", ""},
        {"128 bytes", texts::TextKey::WrongPassword, std::string(128, 'x'), "en",
         "the text of wrong_password for English (en) takes 128 bytes in code page 1252; the "
         "installer holds at most 127"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        texts::TextsFile file;
        // The entries are put into the TextsFile directly, without ParseTextsFile, so that the
        // 128-byte text reaches the check in MakeTextSets. An empty section name puts the text
        // under every language.
        if (c.section[0] == '\0') {
            file.everyLanguage.push_back({c.key, c.text});
        } else {
            file.byLanguage.push_back({c.section, {{c.key, c.text}}});
        }
        std::vector<texts::TextSet> sets;
        std::string error;
        // The order "de,en" matters to the expected messages: a text for every language is refused
        // at the first language that cannot carry it, so the caption with the Omega is reported
        // for German.
        EXPECT_EQ(MakeTextSets(Languages("de,en"), &file, &sets, &error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(InstallerTexts, TheFileReplacesTextsOfItsLanguagesAndNoOthers) {
    texts::TextsFile file;
    std::string error;
    // The caption stands before any section and so applies to both languages; progress_text stands
    // under [de] and may change German only.
    ASSERT_TRUE(texts::ParseTextsFile("caption = MyApp Setup\n"
                                      "[de]\nprogress_text = MyApp entpackt\n",
                                      &file, &error))
        << error;
    std::vector<texts::TextSet> sets;
    ASSERT_TRUE(MakeTextSets(Languages("de,en"), &file, &sets, &error)) << error;
    ASSERT_EQ(sets.size(), 2u);
    const texts::TextSet english = texts::BuiltInTexts(*texts::FindLanguage("en"));
    // The sets follow the order of the language list, so index 0 is German (0x0407) and index 1 is
    // English.
    EXPECT_EQ(sets[0].languageId, 0x0407);
    EXPECT_EQ(sets[0].Text(texts::TextKey::Caption), "MyApp Setup");
    // The window caption is a field of its own beside the table of texts and has to follow the
    // caption key.
    EXPECT_EQ(sets[0].windowCaption, "MyApp Setup");
    EXPECT_EQ(sets[0].Text(texts::TextKey::ProgressText), "MyApp entpackt");
    EXPECT_EQ(sets[1].Text(texts::TextKey::Caption), "MyApp Setup");
    EXPECT_EQ(sets[1].Text(texts::TextKey::ProgressText),
              english.Text(texts::TextKey::ProgressText));
    // This key is nowhere in the file, so the built-in wording must come through.
    EXPECT_EQ(sets[1].Text(texts::TextKey::BadFormat), english.Text(texts::TextKey::BadFormat));

    // A section for a language the installer does not hold is refused: a
    // vendor's French wording would silently go missing.
    ASSERT_TRUE(texts::ParseTextsFile("[fr]\ncaption = Installation\n", &file, &error)) << error;
    EXPECT_FALSE(MakeTextSets(Languages("de,en"), &file, &sets, &error));
    EXPECT_EQ(error, "it has a section [fr], but fr is not among the installer's languages");
}

TEST(InstallerTexts, LanguagesReplaceTheDutchTablesAndDialogsAndAreReadBack) {
    // The stub is kept unchanged beside the image, because the end of this test reads its
    // languages as well.
    const std::vector<uint8_t> stub = MakeStubWithTexts();
    std::vector<texts::TextSet> sets;
    std::string error;
    // A null file means built-in wording only.
    ASSERT_TRUE(MakeTextSets(Languages("de,en"), nullptr, &sets, &error)) << error;
    std::vector<uint8_t> image = stub;
    ASSERT_TRUE(ApplyTexts(&image, sets, &error)) << error;

    std::vector<std::pair<uint16_t, uint16_t>> texts;  // type, language
    size_t others = 0;
    for (const Resource& r : ResourcesOf(image)) {
        // Types 5 and 6 are the standard numbers for dialogs and string tables. A type given by
        // name has no meaningful number, so isName is tested first.
        if (!r.type.isName && (r.type.number == 5 || r.type.number == 6)) {
            texts.emplace_back(r.type.number, r.language);
        } else {
            ++others;
        }
    }
    // Sorting by type and then language makes the comparison independent of the order in which the
    // resources are stored.
    std::sort(texts.begin(), texts.end());
    // Each language has two dialogs and one string table. Dutch, 0x0413, must not appear; a
    // leftover entry would make the list longer and fail the comparison.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {5, 0x0407}, {5, 0x0407}, {5, 0x0409}, {5, 0x0409}, {6, 0x0407}, {6, 0x0409}};
    EXPECT_EQ(texts, expected) << "the Dutch ones are gone";
    EXPECT_EQ(others, 2u) << "the configuration block and the order resource";

    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.languages, (std::vector<uint16_t>{0x0407, 0x0409}));
    EXPECT_TRUE(info.languagesOrdered);
    ResourceLocation block;
    EXPECT_TRUE(FindConfigResource(image.data(), image.size(), &block, &error)) << error;

    // Packing again over an installer's stub replaces the languages whole.
    ASSERT_TRUE(MakeTextSets(Languages("fr"), nullptr, &sets, &error)) << error;
    // The image now holds German and English instead of the Dutch originals, so ApplyTexts must
    // also manage with the dialogs of an earlier run and must leave neither of those languages
    // behind.
    ASSERT_TRUE(ApplyTexts(&image, sets, &error)) << error;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.languages, std::vector<uint16_t>{0x040C});
    EXPECT_TRUE(info.languagesOrdered) << "one language but Dutch still names itself";

    // The stub as built: Dutch from its string table, no order.
    ASSERT_TRUE(ReadIdentity(stub, &info, &error)) << error;
    EXPECT_EQ(info.languages, std::vector<uint16_t>{0x0413});
    EXPECT_FALSE(info.languagesOrdered);
    EXPECT_EQ(LanguageTag(0x0413), "nl");
    // An identifier outside the offered languages has no tag and is shown as a hexadecimal number
    // of four digits.
    EXPECT_EQ(LanguageTag(0x0419), "0x0419");
}

// Dutch alone with its own texts is the stub as built, byte for byte; Dutch
// with a vendor's wording gets its tables and dialogs but no order resource,
// which the stub as built does without.
TEST(InstallerTexts, DutchAloneIsTheStubAsBuilt) {
    const std::vector<uint8_t> stub = MakeStubWithTexts();
    std::string error;
    // Two ways of asking for plain Dutch: no sets at all, and one set with the built-in Dutch
    // texts. Both must leave the image untouched.
    for (const std::vector<texts::TextSet>& sets :
         {std::vector<texts::TextSet>{}, {texts::BuiltInTexts(texts::StubLanguage())}}) {
        std::vector<uint8_t> image = stub;
        ASSERT_TRUE(ApplyTexts(&image, sets, &error)) << error;
        EXPECT_EQ(image, stub);
    }
    texts::TextsFile file;
    file.everyLanguage.push_back({texts::TextKey::Caption, "MyApp"});
    std::vector<texts::TextSet> sets;
    ASSERT_TRUE(MakeTextSets(Languages("nl"), &file, &sets, &error)) << error;
    std::vector<uint8_t> image = stub;
    ASSERT_TRUE(ApplyTexts(&image, sets, &error)) << error;
    // The new caption must really be written: the shortcut for plain Dutch depends on the wording,
    // not on the language alone.
    EXPECT_NE(image, stub);
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.languages, std::vector<uint16_t>{0x0413});
    EXPECT_FALSE(info.languagesOrdered);
}

TEST(InstallerTexts, AStubWithoutTheDialogsIsRefused) {
    std::vector<texts::TextSet> sets = {texts::BuiltInTexts(*texts::FindLanguage("de"))};
    std::vector<uint8_t> image = MakeAlignedStub();
    std::string error;
    EXPECT_FALSE(ApplyTexts(&image, sets, &error));
    EXPECT_EQ(error, "it has no progress or password dialog to write the texts into");
    // The refusal must come before anything is written, so the caller still holds the image it
    // passed in.
    EXPECT_EQ(image, MakeAlignedStub());
}

}  // namespace
}  // namespace sfx::pack
