// The resources that carry the stub's texts, read from arbitrary bytes: the
// language order, a string table block and a dialog template. Each reader
// stays inside the bytes, and what it accepts is written back so that
// reading it again gives the same.
#include <cstdint>
#include <cstring>
#include <vector>

#include "format/language_order.h"
#include "format/string_block.h"
#include "fuzz/fuzz_check.h"
#include "texts/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sfx::LanguageOrder order;
    if (sfx::ParseLanguageOrder(data, size, &order)) {
        uint8_t written[sfx::kMaxLanguageOrderSize];
        FUZZ_CHECK(sfx::WriteLanguageOrder(order, written) == size);
        FUZZ_CHECK(std::memcmp(written, data, size) == 0);
        const uint16_t chosen = sfx::ChooseLanguage(order, 0x0407);
        bool listed = false;
        for (size_t i = 0; i < order.Count; ++i) listed = listed || order.Ids[i] == chosen;
        FUZZ_CHECK(listed);
    }

    for (unsigned id = 0; id < sfx::kStringsPerBlock; ++id) {
        size_t offset = 0, units = 0;
        if (sfx::FindStringInBlock(data, size, id, &offset, &units)) {
            FUZZ_CHECK(offset <= size && units <= (size - offset) / 2);
        }
    }

    sfx::texts::DialogTemplate dialog;
    std::string error;
    if (sfx::texts::ParseDialogTemplate(data, size, &dialog, &error)) {
        const std::vector<uint8_t> written = sfx::texts::WriteDialogTemplate(dialog);
        sfx::texts::DialogTemplate again;
        FUZZ_CHECK(sfx::texts::ParseDialogTemplate(written.data(), written.size(), &again, &error));
        FUZZ_CHECK(sfx::texts::WriteDialogTemplate(again) == written);
        FUZZ_CHECK(again.items.size() == dialog.items.size());
    }
    return 0;
}
