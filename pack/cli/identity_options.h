// The identity options of the pack command (--icon, the version texts,
// --elevation) turned into the settings the packer writes.
#pragma once

#include <string>

#include "pack/installer/identity.h"

namespace sfx::pack {

// The options as given on the command line (UTF-8); empty when not given.
struct IdentityOptions {
    std::string icon;  // path of an .ico file
    std::string fileVersion, productVersion;
    std::string company, description, copyright, productName, originalFilename;
    std::string elevation;
};

// Checks the options and reads the icon file. The product name defaults to
// title and the original file name to outPath's file name, when any version
// option is given. Texts must be UTF-8 and fit kMaxVersionTextLength UTF-16
// units. *error is a whole sentence naming the option (and the icon's path).
bool ParseIdentityOptions(const IdentityOptions& given, const std::string& title,
                          const std::string& outPath, IdentitySettings* settings,
                          std::string* error);

}  // namespace sfx::pack
