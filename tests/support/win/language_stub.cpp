#include "support/win/language_stub.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "format/config_block.h"
#include "format/language_order.h"
#include "format/string_block.h"
#include "pack/pe/pe_image.h"
#include "pack/pe/resource_tree.h"
#include "res/resource_ids.h"
#include "support/installer_builder.h"
#include "texts/dialog_template.h"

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
    texts::DialogTemplate dialog;
    std::string error;
    EXPECT_TRUE(texts::ParseDialogTemplate(dutch.data(), dutch.size(), &dialog, &error)) << error;
    dialog.caption = Utf16(set.windowCaption);
    if (id == IDD_PROGRESS) {
        EXPECT_TRUE(texts::SetControlText(&dialog, IDC_PROGRESS_TEXT,
                                          Utf16(set.Text(texts::TextKey::ProgressText))));
    } else {
        EXPECT_TRUE(texts::SetControlText(&dialog, 200,
                                          Utf16(set.Text(texts::TextKey::PasswordText))));
        EXPECT_TRUE(
            texts::SetControlText(&dialog, IDOK, Utf16(set.Text(texts::TextKey::PasswordOk))));
    }
    return texts::WriteDialogTemplate(dialog);
}

std::vector<uint8_t> StubWithLanguages(const std::vector<texts::TextSet>& sets, bool withOrder) {
    std::vector<uint8_t> image = StubImage();
    std::string error;
    pack::PeLayout layout;
    size_t index = 0;
    EXPECT_TRUE(pack::ReadPeLayout(image, &layout, &error) &&
                pack::FindResourceSection(image, layout, &index, &error))
        << error;
    const pack::PeSection& section = layout.sections[index];
    std::vector<pack::Resource> resources;
    EXPECT_TRUE(pack::ParseResourceTree(image.data() + section.rawOffset,
                                        std::min(section.rawSize, section.virtualSize),
                                        section.virtualAddress, &resources, &error))
        << error;
    const pack::Resource progress = *Find(resources, kRtDialog, IDD_PROGRESS);
    const pack::Resource password = *Find(resources, kRtDialog, IDD_PASSWORD);
    const pack::Resource strings = *Find(resources, kRtString, 1);
    std::vector<pack::Resource> kept;
    for (const pack::Resource& r : resources) {
        if (r.type.isName || (r.type.number != kRtDialog && r.type.number != kRtString)) {
            kept.push_back(r);
        }
    }
    LanguageOrder order;
    for (const texts::TextSet& set : sets) {
        for (pack::Resource dialog : {progress, password}) {
            dialog.language = set.languageId;
            dialog.data = TranslatedDialog(dialog.data, dialog.name.number, set);
            kept.push_back(dialog);
        }
        std::u16string entries[kStringsPerBlock];
        for (size_t k = 0; k < texts::kTextKeyCount; ++k) {
            const texts::KeyInfo& info = texts::AllKeys()[k];
            if (info.stringId != 0) entries[info.stringId] = Utf16(set.texts[k]);
        }
        pack::Resource table = strings;
        table.language = set.languageId;
        table.data = WriteStringBlock(entries);
        kept.push_back(table);
        order.Ids[order.Count++] = set.languageId;
    }
    if (withOrder) {
        pack::Resource list;
        list.type = pack::ResourceId::Number(kConfigResourceType);
        list.name.isName = true;
        for (const char* c = kLanguageOrderName; *c != '\0'; ++c) list.name.name += char16_t(*c);
        list.language = 0;
        list.data.resize(kMaxLanguageOrderSize);
        list.data.resize(WriteLanguageOrder(order, list.data.data()));
        kept.push_back(list);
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
