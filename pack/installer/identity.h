// The installer's identity in Windows: its icon, its version information and
// the execution level its manifest requests. The packer writes them into the
// stub's resources before the payload is appended; list and verify read them
// back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/pe/icon_file.h"
#include "pack/pe/manifest_level.h"
#include "pack/pe/version_info.h"

namespace sfx::pack {

// The longest version text, in UTF-16 units.
constexpr size_t kMaxVersionTextLength = 256;

// What to write; a part not set leaves the stub's resources as they are.
struct IdentitySettings {
    bool hasIcon = false;
    std::vector<IconImage> icon;
    bool hasVersion = false;
    VersionNumber fileVersion, productVersion;
    bool hasFileVersion = false, hasProductVersion = false;
    // Key (CompanyName, ...) and value. The texts are written as UTF-16
    // under the Unicode code page (1200), so any character works whatever
    // code page the installer's names use.
    std::vector<std::pair<std::string, std::u16string>> strings;
    bool hasElevation = false;
    ExecutionLevel elevation = ExecutionLevel::AsInvoker;
    // The code page of the names and texts, for the stub to read them in
    // (format/name_code_page.h); 0 writes none, and the stub reads them in
    // the system's ANSI code page.
    uint32_t nameCodePage = 0;

    bool empty() const { return !hasIcon && !hasVersion && !hasElevation && nameCodePage == 0; }
};

// Rewrites the stub's resource section with the identity: the first icon
// group (the one Explorer shows) and its images replaced, a VERSIONINFO in
// place of any the stub has, the manifest's execution level set (a manifest
// added where the stub has none), and the names' code page. New resources
// take the language of the configuration block, the code page none. Nothing changes for empty settings.
bool ApplyIdentity(std::vector<uint8_t>* image, const IdentitySettings& settings,
                   std::string* error);

// What an image shows of its identity.
struct IdentityInfo {
    bool hasVersion = false;
    std::string fileVersion, productVersion;  // of the fixed part, four numbers
    std::vector<std::pair<std::string, std::string>> strings;  // key, UTF-8 value
    std::vector<GroupIconEntry> icon;  // of the first icon group
    std::string executionLevel;        // empty without a manifest or level
    std::string uiAccess;              // as written; empty when not given
    // The languages of its texts (ReadTextLanguages): in the order packed,
    // the first the fallback, when ordered.
    std::vector<uint16_t> languages;
    bool languagesOrdered = false;
};

// Reads the identity from an image's resource section, checking the tree as
// ParseResourceTree does (the fault of a badly formed tree is *error).
bool ReadIdentity(const std::vector<uint8_t>& image, IdentityInfo* info, std::string* error);

}  // namespace sfx::pack
