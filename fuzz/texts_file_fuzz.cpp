// The vendor's texts file from arbitrary bytes: what it accepts is safe to
// hand to the stub's formatting function and fits its buffers.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "texts/texts_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sfx::texts;
    TextsFile file;
    std::string error;
    if (!ParseTextsFile(std::string(reinterpret_cast<const char*>(data), size), &file, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    auto check = [](const Replacement& r) {
        FUZZ_CHECK(!r.text.empty() && r.text.size() <= kMaxTextBytes);
        std::string conversions, problem, original;
        if (InfoOf(r.key).formatted) {
            FUZZ_CHECK(ReadConversions(r.text, &conversions, &problem));
            FUZZ_CHECK(ReadConversions(StubLanguage().texts[static_cast<size_t>(r.key)],
                                       &original, &problem));
            FUZZ_CHECK(conversions == original);
        }
    };
    for (const Replacement& r : file.everyLanguage) check(r);
    for (const auto& section : file.byLanguage) {
        FUZZ_CHECK(FindLanguage(section.first) != nullptr);
        for (const Replacement& r : section.second) check(r);
    }
    return 0;
}
