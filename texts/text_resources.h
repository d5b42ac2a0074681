// The resources that carry an installer's texts: for each language its
// string table block and the stub's two dialogs with that language's texts,
// and the order resource listing the languages (the first is the fallback).
// The packer puts them in place of the stub's Dutch string table and dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "texts/stub_texts.h"

namespace sfx::texts {

constexpr uint16_t kDialogType = 5;
constexpr uint16_t kStringTableType = 6;
constexpr uint16_t kProgressDialogId = 101;
constexpr uint16_t kPasswordDialogId = 102;
constexpr uint16_t kDialogSentenceId = 200;  // the sentence of either dialog
constexpr uint16_t kPasswordOkId = 1;        // IDOK

struct TextResource {
    uint16_t type = 0;
    uint16_t id = 0;        // when name is empty
    std::string name;       // an ASCII name ("LANGUAGES"), else empty
    uint16_t language = 0;  // LANGID; 0 for the language-neutral order
    std::vector<uint8_t> data;
};

// UTF-8 text as UTF-16; false for text that is not UTF-8.
bool Utf8ToUtf16(const std::string& utf8, std::u16string* out);

// The resources for sets (one per language, first the fallback), built on
// the stub's own Dutch dialog templates. withOrder false leaves the order
// resource out (one Dutch set: the stub as built loads it as before).
bool BuildTextResources(const std::vector<uint8_t>& progressDialog,
                        const std::vector<uint8_t>& passwordDialog,
                        const std::vector<TextSet>& sets, bool withOrder,
                        std::vector<TextResource>* out, std::string* error);

// Dialog id's template (one of the two above) with set's caption and texts.
bool TranslateDialog(const std::vector<uint8_t>& dutch, uint16_t id, const TextSet& set,
                     std::vector<uint8_t>* out, std::string* error);

}  // namespace sfx::texts
