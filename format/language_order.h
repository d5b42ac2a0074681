// The installer's languages in the order the packer was given them: a
// resource of the stub's own type 1024 named "LANGUAGES" (language neutral),
// written by the packer when the installer holds its texts in more than the
// stub's built-in Dutch. Without it the stub loads its texts as Windows finds
// them; with it the stub picks one of the listed languages itself, so that
// the first one is the fallback on every system, whatever the loader's own
// fallback rules would choose.
//
//   offset 0   count N (1 to kMaxLanguages), 16-bit little-endian
//   offset 2   N language ids (LANGID), 16-bit little-endian, no zero, no repeat
//
// Nothing follows: the resource is exactly 2 + 2 * N bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr char kLanguageOrderName[] = "LANGUAGES";
constexpr size_t kMaxLanguages = 16;
constexpr size_t kMaxLanguageOrderSize = 2 + 2 * kMaxLanguages;

struct LanguageOrder {
    size_t Count = 0;
    uint16_t Ids[kMaxLanguages] = {};
};

// Reads the resource's bytes; false when they are not exactly the layout above.
bool ParseLanguageOrder(const uint8_t* data, size_t size, LanguageOrder* order);

// Writes the resource for order (Count 1 to kMaxLanguages) into out, which
// holds kMaxLanguageOrderSize bytes; returns the number of bytes written.
size_t WriteLanguageOrder(const LanguageOrder& order, uint8_t* out);

// The language to show a user whose UI language is userLanguage: the listed
// one equal to it, else the first listed one of the same primary language
// (German for Austrian German), else the first listed one. Count must be at
// least 1.
uint16_t ChooseLanguage(const LanguageOrder& order, uint16_t userLanguage);

}  // namespace sfx
