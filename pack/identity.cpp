/*
 * Gives an executable image a new icon, version resource and execution level, and reads the same
 * three back for display. ParseIdentityOptions runs first: it checks the command line's values and
 * stores them, with texts already converted to the chosen code page, in an IdentitySettings.
 * ApplyIdentity then parses the image's resource section into a flat list of resources, lets one
 * helper per kind edit that list, and writes the whole tree back in one step at the end.
 * ReadIdentity goes through the same ReadResources and fills an IdentityInfo. A failure returns
 * false with a sentence in *error, often wrapping the reason of the call below it.
 */
#include "pack/identity.h"

#include <algorithm>
#include <cstdio>

#include "format/config_block.h"
#include "pack/host.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"

namespace sfx::pack {

namespace {

// 16,777,216 bytes. It bounds what ReadIcon loads into memory when the path names something that
// is no icon at all.
constexpr int64_t kMaxIconFileSize = 16 << 20;

// Decodes by the lead byte alone and expects well-formed UTF-8; here it is only fed what
// Cp1252ToUtf8 produced.
std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0) {
            cp = c & 0x07u;
            n = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0Fu;
            n = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1Fu;
            n = 2;
        }
        // Each following byte adds six bits. The test against the text's size keeps a sequence cut
        // off at the end from reading past it.
        for (size_t k = 1; k < n && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        i += n;
        // Code points above the 16-bit range become a surrogate pair. U+1F600 less 0x10000 is
        // 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // Only a high surrogate directly followed by a low one is joined; the length test comes
        // before the look at the next unit. 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The increment consumes the low half, so that the loop does not encode it a second
            // time.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (cp < 0x80) {
            // The byte count follows from the size of the code point: U+00E9 takes the two-byte
            // branch and becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Takes both separators on every platform. A path that ends in one gives an empty name, which
// StoreVersionTexts then leaves out.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadIcon(const std::string& path, std::vector<IconImage>* images, std::string* error) {
    std::vector<uint8_t> bytes;
    // Asks for one byte more than is allowed: a file of exactly 16 MiB passes, while a longer one
    // yields that extra byte and is refused without being read to its end.
    if (!ReadFileHead(path, kMaxIconFileSize + 1, &bytes, error)) return false;
    if (static_cast<int64_t>(bytes.size()) > kMaxIconFileSize) {
        *error = "the icon " + path + " is larger than 16 MiB; an icon file is far smaller";
        return false;
    }
    if (!ParseIconFile(bytes, images, error)) {
        *error = "the icon " + path + " is not a usable .ico file: " + *error;
        return false;
    }
    return true;
}

bool ParseVersionOption(const char* option, const std::string& text, VersionNumber* version,
                        std::string* error) {
    if (!ParseVersionNumber(text, version, error)) {
        *error = std::string(option) + " " + text + " is not a version: " + *error;
        return false;
    }
    return true;
}

// The version texts in the order they are written, with their options.
struct VersionText {
    const char* key;
    const char* option;
    std::string value;
};

// Appends to settings->strings in the order of texts, so the caller's list decides the order in
// the resource. On failure the texts before the bad one are already stored.
bool StoreVersionTexts(const std::vector<VersionText>& texts, CodePage codePage,
                       IdentitySettings* settings, std::string* error) {
    for (const VersionText& t : texts) {
        // A text that was not given gets no entry, rather than an empty one.
        if (t.value.empty()) continue;
        std::string stored;
        if (!Utf8ToCodePage(t.value, codePage, t.option, &stored, error)) return false;
        // The length is measured after the conversion, when a character such as é is one byte and
        // no longer the two it has in UTF-8, so the number in the message counts characters.
        if (stored.size() > kMaxVersionTextLength) {
            *error = std::string(t.option) + " is " + std::to_string(stored.size()) +
                     " characters long; a version text holds at most " +
                     std::to_string(kMaxVersionTextLength);
            return false;
        }
        settings->strings.emplace_back(t.key, stored);
    }
    return true;
}

uint16_t VersionCodePage(CodePage codePage) {
    // 0 is 7-bit ASCII in the version resource's list of code pages.
    return codePage == CodePage::Windows1252 ? 1252 : 0;
}

// Serves both code pages: 7-bit ASCII is a subset of Windows-1252, so ASCII texts come out the
// same.
std::u16string CodePageToUtf16(const std::string& bytes) { return Utf8ToUtf16(Cp1252ToUtf8(bytes)); }

// A type given by name never matches, whatever its number field holds.
bool IsType(const Resource& r, uint16_t type) { return !r.type.isName && r.type.number == type; }

// The language of the configuration block, which the stub's own resources
// share; 0 (neutral) when the tree has none.
uint16_t StubLanguage(const std::vector<Resource>& resources) {
    for (const Resource& r : resources) {
        if (IsType(r, static_cast<uint16_t>(kConfigResourceType))) return r.language;
    }
    return 0;
}

// The pointer leads into the vector and is good only until something is added or erased. Null when
// there is no such resource.
const Resource* First(const std::vector<Resource>& resources, uint16_t type) {
    for (const Resource& r : resources) {
        if (IsType(r, type)) return &r;
    }
    return nullptr;
}

// Replaces the first icon group and leaves other groups alone. On failure the list has already
// lost the old group and its images, so the caller must discard it, as ApplyIdentity does.
bool ReplaceIcon(std::vector<Resource>* resources, const std::vector<IconImage>& images,
                 uint16_t language, std::string* error) {
    Resource group;
    group.type = ResourceId::Number(kRtGroupIcon);
    group.name = ResourceId::Number(1);
    group.language = language;
    std::vector<uint16_t> dropped;
    // The new group takes over the old one's name and language. Everything needed from old is
    // copied before the erase, which invalidates the pointer.
    if (const Resource* old = First(*resources, kRtGroupIcon)) {
        group.name = old->name;
        group.language = old->language;
        std::vector<GroupIconEntry> entries;
        ParseGroupIcon(old->data, &entries);
        for (const GroupIconEntry& e : entries) dropped.push_back(e.id);
        resources->erase(resources->begin() + (old - resources->data()));
    }
    // The images of the old group go, unless another group shows them too.
    for (const Resource& r : *resources) {
        std::vector<GroupIconEntry> entries;
        if (IsType(r, kRtGroupIcon) && ParseGroupIcon(r.data, &entries)) {
            for (const GroupIconEntry& e : entries) {
                // If the old group lists images 1, 2 and 3 and another group lists 3, only 1 and 2
                // stay marked for removal.
                dropped.erase(std::remove(dropped.begin(), dropped.end(), e.id), dropped.end());
            }
        }
    }
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [&](const Resource& r) {
                                        return IsType(r, kRtIcon) && !r.name.isName &&
                                               std::find(dropped.begin(), dropped.end(),
                                                         r.name.number) != dropped.end();
                                    }),
                     resources->end());
    // New images are numbered after the highest one left: with 3 kept, two new images become 4 and
    // 5. The 32-bit type lets 65535 + 1 be 65536 instead of wrapping to 0.
    uint32_t firstId = 1;
    for (const Resource& r : *resources) {
        if (IsType(r, kRtIcon) && !r.name.isName) firstId = std::max<uint32_t>(firstId, r.name.number + 1u);
    }
    // The last number used is firstId + images.size() - 1 and must fit in 16 bits. From 65535 one
    // image still fits; two give 65537 and fail.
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
    // The group lists its images by number, so it must be given the same firstId that the loop
    // above counted from.
    group.data = GroupIconResource(images, static_cast<uint16_t>(firstId));
    resources->push_back(std::move(group));
    return true;
}

// Builds the version resource anew; nothing of an old one is carried over. A version number whose
// option was not given keeps the initial value from IdentitySettings.
void ReplaceVersion(std::vector<Resource>* resources, const IdentitySettings& s,
                    uint16_t language) {
    // Removes them all, whatever their name or language, so that the new one is the only version
    // resource.
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [](const Resource& r) { return IsType(r, kRtVersion); }),
                     resources->end());
    VersionInfo info;
    info.fileVersion = s.fileVersion;
    info.productVersion = s.productVersion;
    info.language = language;
    info.codePage = VersionCodePage(s.codePage);
    // The texts are held in the settings' code page, but the resource takes UTF-16.
    for (const auto& text : s.strings) info.strings.emplace_back(text.first, CodePageToUtf16(text.second));
    Resource version;
    version.type = ResourceId::Number(kRtVersion);
    version.name = ResourceId::Number(1);
    version.language = language;
    version.data = VersionInfoResource(info);
    resources->push_back(std::move(version));
}

// Edits the first manifest in place, which keeps its name and language; the language argument
// counts only when a manifest has to be created.
bool SetManifestLevel(std::vector<Resource>* resources, ExecutionLevel level, uint16_t language,
                      std::string* error) {
    for (Resource& r : *resources) {
        if (!IsType(r, kRtManifest)) continue;
        std::string text;
        // The result goes to a separate string, so a failure leaves the manifest's bytes as they
        // were.
        if (!SetExecutionLevel(std::string(r.data.begin(), r.data.end()), level, &text, error)) {
            return false;
        }
        r.data.assign(text.begin(), text.end());
        return true;
    }
    const std::string text = DefaultManifest(level);
    Resource manifest;
    manifest.type = ResourceId::Number(kRtManifest);
    // Windows looks for a program's own manifest under the number 1.
    manifest.name = ResourceId::Number(1);
    manifest.language = language;
    manifest.data.assign(text.begin(), text.end());
    resources->push_back(std::move(manifest));
    return true;
}

// The resource section's tree and where it lies.
bool ReadResources(const std::vector<uint8_t>& image, PeSection* section,
                   std::vector<Resource>* resources, std::string* error) {
    PeLayout layout;
    size_t index = 0;
    if (!ReadPeLayout(image, &layout, error) || !FindResourceSection(image, layout, &index, error)) {
        return false;
    }
    *section = layout.sections[index];
    // The raw size is padded to the file alignment, while the virtual size is the real length:
    // 0x600 raw with 0x4A8 virtual parses 0x4A8 bytes. A virtual size of 0 says nothing, so the
    // raw size is used.
    const size_t size = section->virtualSize != 0
                            ? std::min(section->rawSize, section->virtualSize)
                            : section->rawSize;
    // The tree's data entries hold addresses relative to the image base, so the parser needs the
    // section's virtual address to turn them into offsets.
    if (!ParseResourceTree(image.data() + section->rawOffset, size, section->virtualAddress,
                           resources, error)) {
        *error = "its resource tree is not well formed: " + *error;
        return false;
    }
    return true;
}

}  // namespace

bool ParseIdentityOptions(const IdentityOptions& given, CodePage codePage,
                          const std::string& title, const std::string& outPath,
                          IdentitySettings* settings, std::string* error) {
    *settings = IdentitySettings();
    settings->codePage = codePage;
    if (!given.elevation.empty()) {
        if (!ParseExecutionLevel(given.elevation, &settings->elevation)) {
            *error = "--elevation takes as-invoker, highest-available or require-administrator, "
                     "not " + given.elevation;
            return false;
        }
        settings->hasElevation = true;
    }
    if (!given.icon.empty()) {
        if (!ReadIcon(given.icon, &settings->icon, error)) return false;
        settings->hasIcon = true;
    }
    // The title is not among these: on its own it does not cause a version resource to be written.
    settings->hasVersion = !given.fileVersion.empty() || !given.productVersion.empty() ||
                           !given.company.empty() || !given.description.empty() ||
                           !given.copyright.empty() || !given.productName.empty() ||
                           !given.originalFilename.empty();
    if (!settings->hasVersion) return true;
    settings->hasFileVersion = !given.fileVersion.empty();
    settings->hasProductVersion = !given.productVersion.empty();
    // The && skips the parser for an option that was not given, since an empty text is not a
    // version.
    if ((settings->hasFileVersion &&
         !ParseVersionOption("--file-version", given.fileVersion, &settings->fileVersion, error)) ||
        (settings->hasProductVersion &&
         !ParseVersionOption("--product-version", given.productVersion, &settings->productVersion,
                             error))) {
        return false;
    }
    // Each text carries the option it came from, so that an error names what the user typed: a
    // title standing in for the product name is blamed on --title. Without --original-filename, an
    // output of out/setup.exe gives setup.exe.
    const std::vector<VersionText> texts = {
        {"CompanyName", "--company", given.company},
        {"FileDescription", "--description", given.description},
        {"FileVersion", "--file-version", given.fileVersion},
        {"LegalCopyright", "--copyright", given.copyright},
        {"OriginalFilename", "--original-filename",
         given.originalFilename.empty() ? FileName(outPath) : given.originalFilename},
        {"ProductName", given.productName.empty() ? "--title" : "--product-name",
         given.productName.empty() ? title : given.productName},
        {"ProductVersion", "--product-version", given.productVersion}};
    return StoreVersionTexts(texts, codePage, settings, error);
}

// The edits are made on a separate list, and *image is handed on for writing only after all of
// them succeeded.
bool ApplyIdentity(std::vector<uint8_t>* image, const IdentitySettings& settings,
                   std::string* error) {
    // With nothing to change, the image is not even parsed and stays the same byte for byte.
    if (settings.empty()) return true;
    PeSection section;
    std::vector<Resource> resources;
    if (!ReadResources(*image, &section, &resources, error)) return false;
    // Read before the edits, so that all new resources share the stub's language.
    const uint16_t language = StubLanguage(resources);
    if (settings.hasIcon && !ReplaceIcon(&resources, settings.icon, language, error)) return false;
    if (settings.hasVersion) ReplaceVersion(&resources, settings, language);
    if (settings.hasElevation &&
        !SetManifestLevel(&resources, settings.elevation, language, error)) {
        return false;
    }
    // The tree is laid out for the address the section already has, because the addresses inside
    // it depend on where it is loaded.
    return ReplaceResourceSection(image, WriteResourceTree(resources, section.virtualAddress),
                                  error);
}

bool ReadIdentity(const std::vector<uint8_t>& image, IdentityInfo* info, std::string* error) {
    *info = IdentityInfo();
    PeSection section;
    std::vector<Resource> resources;
    if (!ReadResources(image, &section, &resources, error)) return false;
    // Checks every icon group, not just the one reported: each must parse, and each image it lists
    // must be present as a numbered icon resource.
    for (const Resource& r : resources) {
        std::vector<GroupIconEntry> entries;
        if (!IsType(r, kRtGroupIcon)) continue;
        if (!ParseGroupIcon(r.data, &entries)) {
            *error = "an icon group of its resources is not one";
            return false;
        }
        for (const GroupIconEntry& e : entries) {
            const bool held = std::any_of(resources.begin(), resources.end(), [&](const Resource& i) {
                return IsType(i, kRtIcon) && !i.name.isName && i.name.number == e.id;
            });
            if (!held) {
                *error = "an icon group lists image " + std::to_string(e.id) +
                         ", which its resources do not hold";
                return false;
            }
        }
        // Reports the first group that has entries; an empty one leaves the place to the next.
        if (info->icon.empty()) info->icon = entries;
    }
    // A missing version resource is no error: hasVersion stays as the reset set it. The same goes
    // for a missing manifest and the execution level.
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
    if (const Resource* manifest = First(resources, kRtManifest)) {
        info->executionLevel =
            ReadExecutionLevel(std::string(manifest->data.begin(), manifest->data.end()));
    }
    return true;
}

// Reads at most length bytes from the start. A shorter file is a success with fewer bytes, so
// callers that need a full head must check the size.
bool ReadFileHead(const std::string& path, int64_t length, std::vector<uint8_t>* bytes,
                  std::string* error) {
    bytes->clear();
    const UniqueFile in(OpenUtf8(path, "rb"));
    if (in == nullptr) {
        *error = "cannot open " + path + ": " + SystemReason();
        return false;
    }
    uint8_t buffer[1 << 16];
    while (static_cast<int64_t>(bytes->size()) < length) {
        // The last request is cut to what is left: a length of 100,000 is read as 65,536 and then
        // 34,464 bytes.
        const size_t want = static_cast<size_t>(
            std::min<int64_t>(sizeof(buffer), length - static_cast<int64_t>(bytes->size())));
        const size_t n = std::fread(buffer, 1, want, in.get());
        bytes->insert(bytes->end(), buffer, buffer + n);
        // A short read means the end of the file or an error; ferror below tells the two apart.
        if (n < want) break;
    }
    if (std::ferror(in.get()) != 0) {
        *error = "cannot read " + path + ": " + SystemReason();
        return false;
    }
    return true;
}

}  // namespace sfx::pack
