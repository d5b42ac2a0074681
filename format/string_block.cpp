/*
 * Walks the length-prefixed strings from the front until the wanted one, checking each length
 * against the bytes left.
 */
#include "format/string_block.h"

#include "format/le32.h"

namespace sfx {

bool FindStringInBlock(const uint8_t* block, size_t size, unsigned id, size_t* offset,
                       size_t* units) {
    const unsigned wanted = id % kStringsPerBlock;
    size_t at = 0;
    for (unsigned index = 0;; ++index) {
        // at never passes size, so the subtraction cannot wrap.
        if (block == nullptr || size - at < 2) return false;
        const size_t length = ReadLE16(block + at);
        at += 2;
        if ((size - at) / 2 < length) return false;
        if (index == wanted) {
            *offset = at;
            *units = length;
            return true;
        }
        at += 2 * length;
    }
}

}  // namespace sfx
