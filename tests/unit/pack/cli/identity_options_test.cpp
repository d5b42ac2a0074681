// The identity options of the pack command turned into settings.
#include "unit/pack/identity_fixture.h"

namespace sfx::pack {
namespace {

TEST_F(IdentityTest, BadInputsAreRefusedWithTheirReason) {
    WriteText(tmp_ / "text.ico", "this is no icon at all");
    std::vector<uint8_t> shortDirectory = MakeIcoFile({{16, false, 0}});
    shortDirectory.resize(20);
    WriteBytes(tmp_ / "short.ico", shortDirectory);
    std::vector<uint8_t> wrongSize = MakeIcoFile({{32, false, 0}});
    wrongSize[6] = 48;  // the directory says 48 pixels
    wrongSize[7] = 48;
    WriteBytes(tmp_ / "size.ico", wrongSize);
    std::vector<uint8_t> notAnImage = MakeIcoFile({{16, false, 0}});
    std::fill(notAnImage.begin() + 22, notAnImage.begin() + 62, 0x41);
    WriteBytes(tmp_ / "garbage.ico", notAnImage);
    const std::string tooLong(kMaxVersionTextLength + 1, 'x');

    using O = IdentityOptions;
    const struct {
        std::string O::*option;  // the one option given
        std::string value;
        CodePage codePage;
        const char* message;
    } cases[] = {
        {&O::icon, tmp_ / "text.ico", CodePage::Ascii,
         "is not a usable .ico file: it does not begin as an icon file"},
        {&O::icon, tmp_ / "short.ico", CodePage::Ascii, "its directory of 1 images is cut short"},
        {&O::icon, tmp_ / "size.ico", CodePage::Ascii,
         "image 1 is 32x32 pixels, but the directory says 48x48"},
        {&O::icon, tmp_ / "garbage.ico", CodePage::Ascii, "image 1: an image is neither PNG nor BMP"},
        {&O::icon, tmp_ / "missing.ico", CodePage::Ascii, "cannot open"},
        {&O::fileVersion, "1.2", CodePage::Ascii,
         "--file-version 1.2 is not a version: it must be three or four numbers joined by dots"},
        {&O::fileVersion, "1.2.3.4.5", CodePage::Ascii, "--file-version 1.2.3.4.5 is not a version"},
        {&O::productVersion, "v1.0.0", CodePage::Ascii, "--product-version v1.0.0 is not a version"},
        {&O::productVersion, "1.70000.0", CodePage::Ascii, "each of its numbers must be 0 to 65535"},
        {&O::company, tooLong, CodePage::Ascii,
         "--company is 257 characters long; a version text holds at most 256"},
        {&O::description, "Caf\xc3\xa9", CodePage::Ascii,
         "--description holds the character U+00E9"},
        {&O::copyright, "\xce\xa9 2026", CodePage::Windows1252,
         "--copyright holds the character U+03A9"},
        {&O::elevation, "admin", CodePage::Ascii,
         "--elevation takes as-invoker, highest-available or require-administrator, not admin"},
    };
    for (const auto& c : cases) {
        IdentitySettings settings;
        std::string error;
        IdentityOptions given;
        given.*c.option = c.value;
        EXPECT_FALSE(ParseIdentityOptions(given, c.codePage, "", "out.exe", &settings, &error))
            << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(IdentityTest, TextsAreStoredInTheCodePageAndDefaultsComeFromTitleAndOutput) {
    IdentityOptions o;
    o.copyright = "\xc2\xa9 2026 Caf\xc3\xa9";  // (c) and e-acute: both in 1252
    IdentitySettings settings;
    std::string error;
    ASSERT_TRUE(ParseIdentityOptions(o, CodePage::Windows1252, "Mijn product",
                                     "dist\\setup-1.0.exe", &settings, &error))
        << error;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LegalCopyright", "\xa9 2026 Caf\xe9"},
        {"OriginalFilename", "setup-1.0.exe"},
        {"ProductName", "Mijn product"}};
    EXPECT_EQ(settings.strings, expected);

    std::vector<uint8_t> image = MakeAlignedStub();
    ASSERT_TRUE(ApplyIdentity(&image, settings, &error)) << error;
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    ASSERT_EQ(info.strings.size(), 3u);
    EXPECT_EQ(info.strings[0].second, o.copyright);
    EXPECT_EQ(info.fileVersion, "0.0.0.0");

    // Without any version option there is no version information.
    ASSERT_TRUE(ParseIdentityOptions(IdentityOptions(), CodePage::Ascii, "Title", "out.exe",
                                     &settings, &error));
    EXPECT_TRUE(settings.empty());
}


}  // namespace
}  // namespace sfx::pack
