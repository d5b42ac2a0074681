/*
 * Makes stub images in chosen languages with the packer's own text and resource functions.
 * BuiltInSets gathers the text sets, and StubWithLanguages writes such sets into a copy of the
 * stub. Failures are gtest expectations that do not stop the test, so a caller still gets a
 * result, which may then be incomplete.
 */
#include "support/win/language_stub.h"

#include <gtest/gtest.h>

#include <string>

#include "pack/installer/installer_texts.h"
#include "pack/installer/stub_resources.h"
#include "pack/text/codepage.h"
#include "support/installer_builder.h"
#include "texts/text_resources.h"

namespace sfx::test {

std::vector<uint8_t> TranslatedDialog(const std::vector<uint8_t>& dutch, int id,
                                      const texts::TextSet& set) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(texts::TranslateDialog(dutch, static_cast<uint16_t>(id), set, &out, &error))
        << error;
    return out;
}

// The packer's own writing of the texts, with the order resource left out on
// request.
std::vector<uint8_t> StubWithLanguages(const std::vector<texts::TextSet>& sets, bool withOrder) {
    std::vector<uint8_t> image = StubImage();
    std::string error;
    pack::PeSection section;
    std::vector<pack::Resource> resources;
    // The && skips the later steps once one fails, so resources that were not read and replaced
    // properly are never written back.
    EXPECT_TRUE(pack::ReadStubResources(image, &section, &resources, &error) &&
                pack::ReplaceTextResources(&resources, sets, withOrder, &error) &&
                pack::WriteStubResources(&image, section, resources, &error))
        << error;
    return image;
}

std::vector<texts::TextSet> BuiltInSets(const std::vector<const char*>& tags) {
    std::vector<texts::TextSet> sets;
    for (const char* tag : tags) {
        const texts::Language* language = texts::FindLanguage(tag);
        EXPECT_NE(language, nullptr) << tag;
        // An unknown tag fails the test and is left out, so the sets after it move up one place.
        if (language != nullptr) sets.push_back(texts::BuiltInTexts(*language));
    }
    return sets;
}

std::string To1252(const std::string& utf8) {
    std::string out, error;
    EXPECT_TRUE(pack::Utf8ToCodePage(utf8, pack::CodePage::Windows1252, utf8, &out, &error))
        << error;
    return out;
}

}  // namespace sfx::test
