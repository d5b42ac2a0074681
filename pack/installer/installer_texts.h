// The installer's languages and wording: the text sets the packer writes in
// place of the stub's Dutch string table and dialogs, checked as the stub
// will use them, and the languages an installer holds, read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/pe/resource_tree.h"
#include "texts/stub_texts.h"
#include "texts/texts_file.h"

namespace sfx::pack {

// "de,en": the languages in that order (the first is the fallback). Refuses
// an unknown tag (naming the known ones), a tag given twice and an empty
// item.
bool ParseLanguageList(const std::string& list, std::vector<const texts::Language*>* languages,
                       std::string* error);

// The known tags, "nl, en, de, fr, es".
std::string KnownLanguageTags();

// One set per language: its built-in texts with the file's replacements (file
// may be null). Every text is converted to the ANSI code page of its
// language's systems, as the stub will load it: a character the code page
// cannot carry, and more than texts::kMaxTextBytes bytes after conversion,
// are refused naming the key and the language. So is a section of the file
// for a language not among languages.
bool MakeTextSets(const std::vector<const texts::Language*>& languages,
                  const texts::TextsFile* file, std::vector<texts::TextSet>* sets,
                  std::string* error);

// Whether sets are the stub's own texts (Dutch alone, as built): an
// installer made with them is the stub as built.
bool AreStubTexts(const std::vector<texts::TextSet>& sets);

// Whether the installer needs the order resource for sets: always but for
// Dutch alone, which the stub as built loads without it.
bool NeedsLanguageOrder(const std::vector<texts::TextSet>& sets);

// Replaces the string tables and dialogs among resources by those of sets,
// built on the stub's own Dutch dialog templates, with the order resource
// when withOrder.
bool ReplaceTextResources(std::vector<Resource>* resources,
                          const std::vector<texts::TextSet>& sets, bool withOrder,
                          std::string* error);

// Rewrites the image's resource section with sets (the order resource as
// NeedsLanguageOrder says). Nothing changes for empty sets or the stub's own
// texts, so that such an installer is byte for byte the one of before.
bool ApplyTexts(std::vector<uint8_t>* image, const std::vector<texts::TextSet>& sets,
                std::string* error);

// The languages whose texts resources hold: the order resource's, in its
// order (*ordered true); without it the string tables' languages as the tree
// holds them. Fails on an order resource that is not well formed.
bool ReadTextLanguages(const std::vector<Resource>& resources, std::vector<uint16_t>* languages,
                       bool* ordered, std::string* error);

// "de" for a language offered, else "0x0419".
std::string LanguageTag(uint16_t languageId);

}  // namespace sfx::pack
