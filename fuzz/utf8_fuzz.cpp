// The one UTF-8 decoder against glibc's iconv: the same bytes are accepted
// or refused by both, and what both accept gives the same UTF-16.
#include <iconv.h>

#include <cstdint>
#include <string>

#include "format/utf8.h"
#include "fuzz/fuzz_check.h"

namespace {

// iconv's reading of text as UTF-16LE units; false when it refuses any byte.
bool IconvUtf16(const std::string& text, std::u16string* out) {
    static iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    FUZZ_CHECK(cd != reinterpret_cast<iconv_t>(-1));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string buffer(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = &buffer[0];
    size_t outLeft = buffer.size();
    if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) return false;
    const size_t bytes = buffer.size() - outLeft;
    out->clear();
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        out->push_back(static_cast<char16_t>(static_cast<uint8_t>(buffer[i]) |
                                             (static_cast<uint8_t>(buffer[i + 1]) << 8)));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::u16string ours;
    bool accepted = true;
    for (size_t i = 0; i < text.size();) {
        const size_t before = i;
        uint32_t cp = 0;
        if (!sfx::DecodeUtf8(text, &i, &cp)) {
            FUZZ_CHECK(i == before);
            accepted = false;
            break;
        }
        FUZZ_CHECK(i > before && i <= before + 4 && cp <= 0x10FFFF);
        FUZZ_CHECK(cp < 0xD800 || cp > 0xDFFF);
        sfx::AppendUtf16(cp, &ours);
        // Encoding gives the bytes back.
        std::string again;
        sfx::AppendUtf8(cp, &again);
        FUZZ_CHECK(again == text.substr(before, i - before));
    }
    std::u16string theirs;
    FUZZ_CHECK(IconvUtf16(text, &theirs) == accepted);
    if (accepted) FUZZ_CHECK(ours == theirs);
    return 0;
}
