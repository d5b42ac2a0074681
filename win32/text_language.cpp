/*
 * Picks one language for the installer's texts and loads strings and dialog templates in it.
 * ChooseTextLanguage gives the language that callers hand to the two loaders; 0 stands for no
 * choice, which sends strings to LoadStringA and makes the dialog lookup return null. All three
 * reach a resource's data through LoadBytes.
 */
#include "win32/text_language.h"

#include <cstdint>

#include "format/language_order.h"
#include "format/string_block.h"

namespace sfx {

namespace {

// A resource's bytes, or null.
const uint8_t* LoadBytes(HINSTANCE instance, HRSRC info, DWORD* size) {
    // The result of a failed find may be passed straight in; size is written only once the
    // resource has loaded.
    if (info == nullptr) return nullptr;
    HGLOBAL loaded = LoadResource(instance, info);
    if (loaded == nullptr) return nullptr;
    *size = SizeofResource(instance, info);
    return static_cast<const uint8_t*>(LockResource(loaded));
}

}  // namespace

WORD ChooseTextLanguage(HINSTANCE instance) {
    DWORD size = 0;
    const uint8_t* data =
        LoadBytes(instance, FindResourceA(instance, kLanguageOrderName, "#1024"), &size);
    LanguageOrder order;
    if (data == nullptr || !ParseLanguageOrder(data, size, &order)) return 0;
    return ChooseLanguage(order, GetUserDefaultUILanguage());
}

int LoadStubString(HINSTANCE instance, WORD language, UINT id, char* buffer, int size) {
    if (size < 1) return 0;
    buffer[0] = '\0';
    if (language != 0) {
        DWORD blockSize = 0;
        const uint8_t* block = LoadBytes(
            instance,
            FindResourceExA(instance, MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(StringBlockOf(id)),
                            language),
            &blockSize);
        size_t offset = 0, units = 0;
        if (block != nullptr && FindStringInBlock(block, blockSize, id, &offset, &units)) {
            // The block lies on an even address, as every resource does.
            const auto* text = reinterpret_cast<const WCHAR*>(block + offset);
            // Each unit gives at least one byte, so no more than size - 1
            // units can fit; fewer, when some take two bytes.
            int count = units < static_cast<size_t>(size - 1) ? static_cast<int>(units) : size - 1;
            // A conversion that does not fit returns 0, so one unit is dropped and it is tried
            // again. With size 5 and four two-byte characters, counts 4 and 3 need 8 and 6 bytes
            // and fail; count 2 fills 4 bytes and leaves room for the terminator.
            for (; count > 0; --count) {
                const int length =
                    WideCharToMultiByte(CP_ACP, 0, text, count, buffer, size - 1, nullptr, nullptr);
                if (length > 0) {
                    buffer[length] = '\0';
                    return length;
                }
            }
            buffer[0] = '\0';
            // A string found with no units is a result in itself and does not fall back to
            // LoadStringA.
            if (units == 0) return 0;
        }
    }
    return LoadStringA(instance, id, buffer, size);
}

LPCDLGTEMPLATEA FindStubDialog(HINSTANCE instance, WORD language, int id) {
    if (language == 0) return nullptr;
    DWORD size = 0;
    const uint8_t* data = LoadBytes(
        instance, FindResourceExA(instance, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(id), language),
        &size);
    return reinterpret_cast<LPCDLGTEMPLATEA>(data);
}

}  // namespace sfx
