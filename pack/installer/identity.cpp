/*
 * Gives a stub its icon, version information, manifest level and name code page, and reads such an
 * identity back. Both directions start by unpacking the resource section into a flat list of
 * Resource values. ApplyIdentity lets each helper edit that list and writes the image once, at the
 * end, so a helper that fails leaves the image as it was. ReadIdentity changes nothing but checks
 * as it goes, for instance that the images an icon group lists are present.
 */
#include "pack/installer/identity.h"

#include <algorithm>
#include <cstdio>

#include "format/config_block.h"
#include "format/name_code_page.h"
#include "pack/installer/installer_texts.h"
#include "pack/installer/stub_resources.h"
#include "pack/text/utf16.h"

namespace sfx::pack {

namespace {

// The version texts' code page: Unicode (UTF-16).
constexpr uint16_t kUnicodeCodePage = 1200;

// A type given by name does not match, whatever its number field holds.
bool IsType(const Resource& r, uint16_t type) { return !r.type.isName && r.type.number == type; }

// The language of the configuration block, which the stub's own resources
// share; 0 (neutral) when the tree has none.
ResourceId NamedId(const char* name) {
    ResourceId id;
    id.isName = true;
    // Widens one char at a time, which is right for ASCII names only.
    for (const char* p = name; *p != '\0'; ++p) id.name += static_cast<char16_t>(*p);
    return id;
}

// The configuration block's language (its type also holds the CODEPAGE
// resource, which has none).
uint16_t StubLanguage(const std::vector<Resource>& resources) {
    const ResourceId block = NamedId(kConfigResourceName);
    for (const Resource& r : resources) {
        if (IsType(r, static_cast<uint16_t>(kConfigResourceType)) && r.name == block) {
            return r.language;
        }
    }
    return 0;
}

// The result points into the vector, so it is valid only until the list is next changed; null when
// there is no resource of the type.
const Resource* First(const std::vector<Resource>& resources, uint16_t type) {
    for (const Resource& r : resources) {
        if (IsType(r, type)) return &r;
    }
    return nullptr;
}

// Works in a fixed order: take out the first icon group, decide which of its images nobody else
// uses, remove those, then number the new images above what remains. The new group takes over the
// old one's name and language, so lookups by that name still find it; without an old group it is
// number 1 in the given language.
bool ReplaceIcon(std::vector<Resource>* resources, const std::vector<IconImage>& images,
                 uint16_t language, std::string* error) {
    Resource group;
    group.type = ResourceId::Number(kRtGroupIcon);
    group.name = ResourceId::Number(1);
    group.language = language;
    std::vector<uint16_t> dropped;
    if (const Resource* old = First(*resources, kRtGroupIcon)) {
        group.name = old->name;
        group.language = old->language;
        std::vector<GroupIconEntry> entries;
        ParseGroupIcon(old->data, &entries);
        for (const GroupIconEntry& e : entries) dropped.push_back(e.id);
        // Name, language and image numbers were copied above because this erase invalidates old.
        // Subtracting data() turns the pointer into an index.
        resources->erase(resources->begin() + (old - resources->data()));
    }
    // The images of the old group go, unless another group shows them too.
    for (const Resource& r : *resources) {
        // If the old group listed images 1, 2 and 3 and another group lists 3, dropped shrinks to
        // 1 and 2. Image 3 then survives and the new images start at 4. The old group must already
        // be out of the list, or it would protect its own images.
        std::vector<GroupIconEntry> entries;
        if (IsType(r, kRtGroupIcon) && ParseGroupIcon(r.data, &entries)) {
            for (const GroupIconEntry& e : entries) {
                dropped.erase(std::remove(dropped.begin(), dropped.end(), e.id), dropped.end());
            }
        }
    }
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [&](const Resource& r) {
                                        // Images are matched by number alone, so copies in other
                                        // languages go too; images with a textual name stay.
                                        return IsType(r, kRtIcon) && !r.name.isName &&
                                               std::find(dropped.begin(), dropped.end(),
                                                         r.name.number) != dropped.end();
                                    }),
                     resources->end());
    // One above the highest number still in use, so the new images form an unbroken run that
    // collides with nothing. Gaps lower down are not filled.
    uint32_t firstId = 1;
    for (const Resource& r : *resources) {
        if (IsType(r, kRtIcon) && !r.name.isName) firstId = std::max<uint32_t>(firstId, r.name.number + 1u);
    }
    // Resource numbers have 16 bits. The last image gets firstId + size - 1, which may be at most
    // 0xFFFF. The wider firstId lets 0xFFFF + 1 show up here instead of wrapping to 0.
    if (firstId + images.size() > 0x10000) {
        *error = "the stub's icon images take every resource number";
        return false;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        Resource icon;
        icon.type = ResourceId::Number(kRtIcon);
        icon.name = ResourceId::Number(static_cast<uint16_t>(firstId + i));
        icon.language = group.language;
        icon.data = images[i].data;
        resources->push_back(std::move(icon));
    }
    // Must get the same firstId as the loop above, since the group refers to its images by number.
    group.data = GroupIconResource(images, static_cast<uint16_t>(firstId));
    resources->push_back(std::move(group));
    return true;
}

void ReplaceVersion(std::vector<Resource>* resources, const IdentitySettings& s,
                    uint16_t language) {
    // Versions in all languages are removed, leaving the new one as the only version resource.
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [](const Resource& r) { return IsType(r, kRtVersion); }),
                     resources->end());
    VersionInfo info;
    info.fileVersion = s.fileVersion;
    info.productVersion = s.productVersion;
    info.language = language;
    info.codePage = kUnicodeCodePage;
    info.strings = s.strings;
    Resource version;
    version.type = ResourceId::Number(kRtVersion);
    version.name = ResourceId::Number(1);
    version.language = language;
    version.data = VersionInfoResource(info);
    resources->push_back(std::move(version));
}

bool SetManifestLevel(std::vector<Resource>* resources, ExecutionLevel level, uint16_t language,
                      std::string* error) {
    // Only the first manifest is changed, and it keeps its name and language; the language
    // argument serves just the case where one has to be added. The edited text is built apart from
    // r.data, so a failure leaves the resource intact.
    for (Resource& r : *resources) {
        if (!IsType(r, kRtManifest)) continue;
        std::string text;
        if (!SetExecutionLevel(std::string(r.data.begin(), r.data.end()), level, &text, error)) {
            return false;
        }
        r.data.assign(text.begin(), text.end());
        return true;
    }
    const std::string text = DefaultManifest(level);
    Resource manifest;
    manifest.type = ResourceId::Number(kRtManifest);
    manifest.name = ResourceId::Number(1);
    manifest.language = language;
    manifest.data.assign(text.begin(), text.end());
    resources->push_back(std::move(manifest));
    return true;
}

// The CODEPAGE resource, language neutral, in place of any the stub has.
void SetNameCodePage(std::vector<Resource>* resources, uint32_t codePage) {
    Resource resource;
    resource.type = ResourceId::Number(kConfigResourceType);
    resource.name = NamedId(kNameCodePageResourceName);
    // EncodeNameCodePage writes through a bare pointer, so the buffer needs its full size first.
    resource.data.resize(kNameCodePageResourceSize);
    EncodeNameCodePage(codePage, resource.data.data());
    // Language is left out of the comparison, so a copy in any language is replaced. The name must
    // be compared, because the configuration block has the same type and has to stay.
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [&](const Resource& r) {
                                        return r.type == resource.type && r.name == resource.name;
                                    }),
                     resources->end());
    resources->push_back(std::move(resource));
}

}  // namespace

bool ApplyIdentity(std::vector<uint8_t>* image, const IdentitySettings& settings,
                   std::string* error) {
    // Returns before the resources are parsed, so the image stays byte for byte the same.
    if (settings.empty()) return true;
    PeSection section;
    std::vector<Resource> resources;
    if (!ReadStubResources(*image, &section, &resources, error)) return false;
    const uint16_t language = StubLanguage(resources);
    if (settings.hasIcon && !ReplaceIcon(&resources, settings.icon, language, error)) return false;
    if (settings.hasVersion) ReplaceVersion(&resources, settings, language);
    if (settings.hasElevation &&
        !SetManifestLevel(&resources, settings.elevation, language, error)) {
        return false;
    }
    if (settings.nameCodePage != 0) SetNameCodePage(&resources, settings.nameCodePage);
    // The one place where the image is changed, reached only when each requested edit succeeded.
    return WriteStubResources(image, section, resources, error);
}

bool ReadIdentity(const std::vector<uint8_t>& image, IdentityInfo* info, std::string* error) {
    *info = IdentityInfo();
    PeSection section;
    std::vector<Resource> resources;
    if (!ReadStubResources(image, &section, &resources, error)) return false;
    // All icon groups are checked, but only the first that has entries is reported. On a failure
    // *info may be partly filled.
    for (const Resource& r : resources) {
        std::vector<GroupIconEntry> entries;
        if (!IsType(r, kRtGroupIcon)) continue;
        if (!ParseGroupIcon(r.data, &entries)) {
            *error = "an icon group of its resources is not one";
            return false;
        }
        for (const GroupIconEntry& e : entries) {
            // A group holds only numbers, so each must be matched to an icon image in the same
            // list; the image's language plays no part.
            const bool held = std::any_of(resources.begin(), resources.end(), [&](const Resource& i) {
                return IsType(i, kRtIcon) && !i.name.isName && i.name.number == e.id;
            });
            if (!held) {
                *error = "an icon group lists image " + std::to_string(e.id) +
                         ", which its resources do not hold";
                return false;
            }
        }
        if (info->icon.empty()) info->icon = entries;
    }
    if (const Resource* version = First(resources, kRtVersion)) {
        VersionInfo parsed;
        if (!ParseVersionInfo(version->data, &parsed)) {
            *error = "its version resource is not a VERSIONINFO";
            return false;
        }
        info->hasVersion = true;
        info->fileVersion = FormatVersionNumber(parsed.fileVersion);
        info->productVersion = FormatVersionNumber(parsed.productVersion);
        for (const auto& s : parsed.strings) info->strings.emplace_back(s.first, Utf16ToUtf8(s.second));
    }
    // Without a manifest both texts stay empty, which is not an error.
    if (const Resource* manifest = First(resources, kRtManifest)) {
        ManifestRequest request;
        if (!ReadManifestRequest(std::string(manifest->data.begin(), manifest->data.end()),
                                 &request, error)) {
            return false;
        }
        info->executionLevel = request.level;
        info->uiAccess = request.uiAccess;
    }
    return ReadTextLanguages(resources, &info->languages, &info->languagesOrdered, error);
}

}  // namespace sfx::pack
