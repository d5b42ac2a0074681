// The names Windows can create: the rules beyond the safe-path check of
// format/safe_name (which decides what may be extracted at all).
#pragma once

#include <string>

namespace sfx::pack {

// Whether Windows can create a file of this relative name (bytes of the
// installer's code page, backslashes between the parts). Refuses characters
// < > " | ? * and control characters, a part that ends in a dot or a blank,
// and device names such as CON, NUL, COM1 or LPT1 (with or without an
// extension), with a sentence that names the name and the reason.
bool CheckWindowsName(const std::string& relativeName, std::string* error);

}  // namespace sfx::pack
