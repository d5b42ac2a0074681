#include "support/win/language_stub.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pack/pe/pe_image.h"
#include "pack/pe/resource_tree.h"
#include "res/resource_ids.h"
#include "support/installer_builder.h"
#include "texts/text_resources.h"

namespace sfx::test {

namespace {

constexpr uint16_t kRtDialog = 5;
constexpr uint16_t kRtString = 6;

std::u16string Utf16(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        reinterpret_cast<wchar_t*>(&out[0]), n);
    return out;
}

const pack::Resource* Find(const std::vector<pack::Resource>& resources, uint16_t type,
                           uint16_t name) {
    for (const pack::Resource& r : resources) {
        if (!r.type.isName && r.type.number == type && !r.name.isName && r.name.number == name) {
            return &r;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<uint8_t> TranslatedDialog(const std::vector<uint8_t>& dutch, int id,
                                      const texts::TextSet& set) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(texts::TranslateDialog(dutch, static_cast<uint16_t>(id), set, &out, &error))
        << error;
    return out;
}

std::vector<uint8_t> StubWithLanguages(const std::vector<texts::TextSet>& sets, bool withOrder) {
    std::vector<uint8_t> image = StubImage();
    std::string error;
    pack::PeLayout layout;
    size_t index = 0;
    EXPECT_TRUE(pack::ReadPeLayout(image, &layout, &error) &&
                pack::FindResourceSection(image, layout, &index, &error))
        << error;
    const pack::PeSection section = layout.sections[index];
    std::vector<pack::Resource> resources;
    EXPECT_TRUE(pack::ParseResourceTree(image.data() + section.rawOffset,
                                        std::min(section.rawSize, section.virtualSize),
                                        section.virtualAddress, &resources, &error))
        << error;
    std::vector<texts::TextResource> built;
    EXPECT_TRUE(texts::BuildTextResources(Find(resources, kRtDialog, IDD_PROGRESS)->data,
                                          Find(resources, kRtDialog, IDD_PASSWORD)->data, sets,
                                          withOrder, &built, &error))
        << error;
    std::vector<pack::Resource> kept;
    for (const pack::Resource& r : resources) {
        if (r.type.isName || (r.type.number != kRtDialog && r.type.number != kRtString)) {
            kept.push_back(r);
        }
    }
    for (const texts::TextResource& t : built) {
        pack::Resource r;
        r.type = pack::ResourceId::Number(t.type);
        if (t.name.empty()) {
            r.name = pack::ResourceId::Number(t.id);
        } else {
            r.name.isName = true;
            r.name.name.assign(t.name.begin(), t.name.end());
        }
        r.language = t.language;
        r.data = t.data;
        kept.push_back(std::move(r));
    }
    EXPECT_TRUE(pack::ReplaceResourceSection(
        &image, pack::WriteResourceTree(kept, section.virtualAddress), &error))
        << error;
    return image;
}

std::vector<texts::TextSet> BuiltInSets(const std::vector<const char*>& tags) {
    std::vector<texts::TextSet> sets;
    for (const char* tag : tags) {
        const texts::Language* language = texts::FindLanguage(tag);
        EXPECT_NE(language, nullptr) << tag;
        if (language != nullptr) sets.push_back(texts::BuiltInTexts(*language));
    }
    return sets;
}

std::string To1252(const std::string& utf8) {
    const std::u16string wide = Utf16(utf8);
    std::string out(wide.size() * 2 + 1, '\0');
    const int n = WideCharToMultiByte(1252, 0, reinterpret_cast<const wchar_t*>(wide.data()),
                                      static_cast<int>(wide.size()), &out[0],
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace sfx::test
