/*
 * Reads, writes and applies a list of language ids, stored as a 16-bit count and then the 16-bit
 * ids. Earlier ids take precedence when ChooseLanguage looks for a match.
 */
#include "format/language_order.h"

#include "format/le32.h"

namespace sfx {

namespace {

// The primary language of a LANGID: its low ten bits.
uint16_t PrimaryLanguage(uint16_t id) { return static_cast<uint16_t>(id & 0x3FF); }

}  // namespace

bool ParseLanguageOrder(const uint8_t* data, size_t size, LanguageOrder* order) {
    order->Count = 0;
    if (data == nullptr || size < 2) return false;
    const size_t count = ReadLE16(data);
    // The size must fit exactly: three ids take 2 + 2 * 3 = 8 bytes.
    if (count < 1 || count > kMaxLanguages || size != 2 + 2 * count) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t id = ReadLE16(data + 2 + 2 * i);
        if (id == 0) return false;
        for (size_t k = 0; k < i; ++k) {
            if (order->Ids[k] == id) return false;
        }
        order->Ids[i] = id;
    }
    // Set last, so a rejected list keeps Count at 0 even if some Ids were filled.
    order->Count = count;
    return true;
}

size_t WriteLanguageOrder(const LanguageOrder& order, uint8_t* out) {
    WriteLE16(out, static_cast<uint16_t>(order.Count));
    for (size_t i = 0; i < order.Count; ++i) WriteLE16(out + 2 + 2 * i, order.Ids[i]);
    return 2 + 2 * order.Count;
}

uint16_t ChooseLanguage(const LanguageOrder& order, uint16_t userLanguage) {
    for (size_t i = 0; i < order.Count; ++i) {
        if (order.Ids[i] == userLanguage) return order.Ids[i];
    }
    // Without an exact match, 0x0813 still finds 0x0413: both have primary language 0x13.
    for (size_t i = 0; i < order.Count; ++i) {
        if (PrimaryLanguage(order.Ids[i]) == PrimaryLanguage(userLanguage)) return order.Ids[i];
    }
    // Needs Count to be at least 1, as after a successful parse.
    return order.Ids[0];
}

}  // namespace sfx
