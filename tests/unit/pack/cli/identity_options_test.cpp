// The identity options of the pack command turned into settings.
#include "unit/pack/identity_fixture.h"

#include <algorithm>

namespace sfx::pack {
namespace {

// Each icon file is spoiled in one way and each row sets one option, so a message can be tied to a
// single cause.
TEST_F(IdentityTest, BadInputsAreRefusedWithTheirReason) {
    WriteText(tmp_ / "text.ico", "this is no icon at all");
    std::vector<uint8_t> shortDirectory = MakeIcoFile({{16, false, 0}});
    // An icon file has a 6-byte header and 16 bytes for each directory entry, so one image needs
    // 22 bytes; 20 end inside the entry.
    shortDirectory.resize(20);
    WriteBytes(tmp_ / "short.ico", shortDirectory);
    std::vector<uint8_t> wrongSize = MakeIcoFile({{32, false, 0}});
    // Offsets 6 and 7 are the width and height in the first directory entry. The image itself
    // still says 32, so the two disagree.
    wrongSize[6] = 48;  // the directory says 48 pixels
    wrongSize[7] = 48;
    WriteBytes(tmp_ / "size.ico", wrongSize);
    std::vector<uint8_t> notAnImage = MakeIcoFile({{16, false, 0}});
    // With one entry the image starts at offset 22, and the 40 bytes from there are the length of
    // a BITMAPINFOHEADER. Filled with 0x41, they match neither that header nor the PNG signature.
    std::fill(notAnImage.begin() + 22, notAnImage.begin() + 62, 0x41);
    WriteBytes(tmp_ / "garbage.ico", notAnImage);
    const std::string tooLong(kMaxVersionTextLength + 1, 'x');

    // A text of 256 characters that need two UTF-16 units each is too long
    // although it has fewer characters than the limit.
    std::string pairs;
    // 256 / 2 + 1 is 129 characters, or 258 UTF-16 units, which is the length the message reports.
    for (size_t i = 0; i < kMaxVersionTextLength / 2 + 1; ++i) pairs += "\xf0\x9f\x98\x80";
    using O = IdentityOptions;
    const struct {
        // A pointer to member lets the table choose which field of IdentityOptions a row fills in;
        // the others keep their defaults.
        std::string O::*option;  // the one option given
        std::string value;
        const char* message;
    } cases[] = {
        {&O::icon, tmp_ / "text.ico", "is not a usable .ico file: it does not begin as an icon file"},
        {&O::icon, tmp_ / "short.ico", "its directory of 1 images is cut short"},
        {&O::icon, tmp_ / "size.ico", "image 1 is 32x32 pixels, but the directory says 48x48"},
        {&O::icon, tmp_ / "garbage.ico", "image 1: an image is neither PNG nor BMP"},
        {&O::icon, tmp_ / "missing.ico", "cannot open"},
        {&O::fileVersion, "1.2.3.4.5",
         "--file-version 1.2.3.4.5 is not a version: it must be one to four numbers joined by dots"},
        {&O::fileVersion, "1..2", "--file-version 1..2 is not a version"},
        {&O::fileVersion, "1.2.", "--file-version 1.2. is not a version"},
        {&O::fileVersion, ".1", "--file-version .1 is not a version"},
        {&O::productVersion, "v1.0.0", "--product-version v1.0.0 is not a version"},
        {&O::productVersion, "1.70000.0", "each of its numbers must be 0 to 65535"},
        {&O::company, tooLong, "--company is 257 characters long; a version text holds at most 256"},
        {&O::company, pairs, "--company is 258 characters long"},
        {&O::description, "Caf\xe9", "--description is not valid UTF-8 (byte 3 is 0xE9)"},
        {&O::elevation, "admin",
         "--elevation takes as-invoker, highest-available or require-administrator, not admin"},
    };
    for (const auto& c : cases) {
        IdentitySettings settings;
        std::string error;
        IdentityOptions given;
        given.*c.option = c.value;
        EXPECT_FALSE(ParseIdentityOptions(given, "", "out.exe", &settings, &error)) << c.message;
        // Only a fragment has to match, so a row holds whatever text surrounds it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// One to four numbers: those not given are zero; the text is kept as given.
TEST_F(IdentityTest, VersionsTakeOneToFourNumbers) {
    // Leading zeros do not make a number octal or invalid: 01.002 has the fixed version 1.2.0.0.
    const struct {
        const char* text;
        VersionNumber fixed;
    } cases[] = {
        {"7", {{7, 0, 0, 0}}},
        {"1.2", {{1, 2, 0, 0}}},
        {"1.2.3", {{1, 2, 3, 0}}},
        {"1.2.3.4", {{1, 2, 3, 4}}},
        {"65535.0.65535.0", {{65535, 0, 65535, 0}}},
        {"01.002", {{1, 2, 0, 0}}},
    };
    for (const auto& c : cases) {
        IdentityOptions o;
        // Both options get the same text, so one expected value serves for both.
        o.fileVersion = c.text;
        o.productVersion = c.text;
        const IdentitySettings s = Settings(o);
        for (const VersionNumber& v : {s.fileVersion, s.productVersion}) {
            // Copied into vectors because arrays would be compared as pointers; a failure then
            // prints all four parts.
            EXPECT_EQ(std::vector<uint16_t>(v.part, v.part + 4),
                      std::vector<uint16_t>(c.fixed.part, c.fixed.part + 4))
                << c.text;
        }
        // The settings are also written into a stub and read back, which checks the stored version
        // information and not just the parsing.
        std::vector<uint8_t> image = MakeAlignedStub();
        std::string error;
        ASSERT_TRUE(ApplyIdentity(&image, s, &error)) << error;
        IdentityInfo info;
        ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
        // ReadIdentity reports the fixed version with all four parts, so 7 comes back as 7.0.0.0.
        const std::string fixed = std::to_string(c.fixed.part[0]) + "." +
                                  std::to_string(c.fixed.part[1]) + "." +
                                  std::to_string(c.fixed.part[2]) + "." +
                                  std::to_string(c.fixed.part[3]);
        EXPECT_EQ(info.fileVersion, fixed);
        EXPECT_EQ(info.productVersion, fixed);
        // The strings keep the spelling given: 01.002 stays 01.002 here, although its fixed
        // version reads 1.2.0.0.
        for (const char* key : {"FileVersion", "ProductVersion"}) {
            const auto text = std::find_if(info.strings.begin(), info.strings.end(),
                                           [key](const auto& kv) { return kv.first == key; });
            // Must stop the test on failure, since the next line dereferences the iterator.
            ASSERT_NE(text, info.strings.end()) << key;
            EXPECT_EQ(text->second, c.text) << key;
        }
    }
}

// Version texts are UTF-16 (code page 1200), so characters of no single
// ANSI code page are kept, whatever code page the names use.
TEST_F(IdentityTest, TextsAreUtf16AndDefaultsComeFromTitleAndOutput) {
    IdentityOptions o;
    // The last character lies above U+FFFF and takes a surrogate pair in UTF-16, so a conversion
    // limited to single units would fail here.
    o.copyright = "\xc2\xa9 2026 \xce\xa9mega Caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80";
    IdentitySettings settings;
    std::string error;
    ASSERT_TRUE(ParseIdentityOptions(o, "Mijn product", "dist\\setup-1.0.exe", &settings, &error))
        << error;
    const std::vector<std::pair<std::string, std::u16string>> expected = {
        {"LegalCopyright", u"\u00a9 2026 \u03a9mega Caf\u00e9 \u65e5\U0001F600"},
        {"OriginalFilename", u"setup-1.0.exe"},
        {"ProductName", u"Mijn product"}};
    // Compares order as well as content, and shows that no version strings are added when no
    // version was given.
    EXPECT_EQ(settings.strings, expected);

    std::vector<uint8_t> image = MakeAlignedStub();
    ASSERT_TRUE(ApplyIdentity(&image, settings, &error)) << error;
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    // Guards the index below.
    ASSERT_EQ(info.strings.size(), 3u);
    // ReadIdentity returns UTF-8, so the text must equal the option byte for byte after its trip
    // through UTF-16.
    EXPECT_EQ(info.strings[0].second, o.copyright);
    EXPECT_EQ(info.fileVersion, "0.0.0.0");
    // The string table's key (language, then code page) names Unicode.
    const std::string bytes(image.begin(), image.end());
    // 0x04B0 is 1200. The characters are searched as they lie in memory, which matches the
    // resource's UTF-16LE on a little-endian host. The terminator ties the match to the end of the
    // key, whose first half is the language.
    const char16_t key[] = u"04B0";  // with its terminator
    EXPECT_NE(bytes.find(std::string(reinterpret_cast<const char*>(key), sizeof(key))),
              std::string::npos);

    // Without any version option there is no version information.
    ASSERT_TRUE(ParseIdentityOptions(IdentityOptions(), "Title", "out.exe", &settings, &error));
    // settings still held the three strings of the first parse, so this also needs
    // ParseIdentityOptions to drop what was there. A title and an output name alone do not count
    // as version information.
    EXPECT_TRUE(settings.empty());
}


}  // namespace
}  // namespace sfx::pack
