/*
 * Checks the identity options and fills an IdentitySettings from them, stopping at the first
 * fault. The settings are reset first, then elevation and the icon are handled on their own; a
 * version part is made only if at least one version option was given. The numeric versions are
 * parsed before the version texts are converted to UTF-16 and appended in table order. On failure
 * the settings may be partly filled, so a caller uses them only after true.
 */
#include "pack/cli/identity_options.h"

#include <cstdint>
#include <vector>

#include "pack/sys/file.h"
#include "pack/text/codepage.h"

namespace sfx::pack {

namespace {

constexpr int64_t kMaxIconFileSize = 16 << 20;

std::string FileName(const std::string& path) {
    // Both separators count: out/a\setup.exe gives setup.exe. A path without one is returned
    // whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadIcon(const std::string& path, std::vector<IconImage>* images, std::string* error) {
    std::vector<uint8_t> bytes;
    // Asking for one byte more than the limit tells a file of exactly 16,777,216 bytes, which
    // passes, from a larger one, without the need to read all of a huge file.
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

bool StoreVersionTexts(const std::vector<VersionText>& texts, IdentitySettings* settings,
                       std::string* error) {
    for (const VersionText& t : texts) {
        // An empty value means there is no such text: no entry is stored, rather than an empty
        // one.
        if (t.value.empty()) continue;
        std::u16string stored;
        if (!Utf8ToUtf16Checked(t.value, t.option, &stored, error)) return false;
        // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts
        // as two toward the limit.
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

}  // namespace

bool ParseIdentityOptions(const IdentityOptions& given, const std::string& title,
                          const std::string& outPath, IdentitySettings* settings,
                          std::string* error) {
    *settings = IdentitySettings();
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
    settings->hasVersion = !given.fileVersion.empty() || !given.productVersion.empty() ||
                           !given.company.empty() || !given.description.empty() ||
                           !given.copyright.empty() || !given.productName.empty() ||
                           !given.originalFilename.empty();
    if (!settings->hasVersion) return true;
    settings->hasFileVersion = !given.fileVersion.empty();
    settings->hasProductVersion = !given.productVersion.empty();
    if ((settings->hasFileVersion &&
         !ParseVersionOption("--file-version", given.fileVersion, &settings->fileVersion, error)) ||
        (settings->hasProductVersion &&
         !ParseVersionOption("--product-version", given.productVersion, &settings->productVersion,
                             error))) {
        return false;
    }
    // With only --company given, the table yields CompanyName, OriginalFilename from outPath and
    // ProductName from a title that is not empty; the empty rest is skipped. When ProductName
    // falls back to the title, its option is --title too, so that an error names what the user
    // typed. --file-version 1.2 is stored as the text 1.2, beside the parsed numbers.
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
    return StoreVersionTexts(texts, settings, error);
}

}  // namespace sfx::pack
