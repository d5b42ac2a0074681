// UTF-8 and UTF-16, for the texts of the version resource.
#pragma once

#include <string>

namespace sfx::pack {

std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace sfx::pack
