// The stub as built with its texts in several languages, written as the
// packer writes them (pack/installer/installer_texts): each language's string
// table and its two dialogs (the stub's own Dutch templates with the texts
// replaced), and the order resource that lists them, the first being the
// fallback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "texts/stub_texts.h"

namespace sfx::test {

// The Dutch string table and dialogs of the stub are replaced by those of
// sets; withOrder false leaves the order resource out, so that the loader's
// own choice shows.
std::vector<uint8_t> StubWithLanguages(const std::vector<texts::TextSet>& sets,
                                       bool withOrder = true);

// The stub's Dutch template of dialog id (IDD_PROGRESS or IDD_PASSWORD) with
// the caption and the texts of set.
std::vector<uint8_t> TranslatedDialog(const std::vector<uint8_t>& dutch, int id,
                                      const texts::TextSet& set);

// The built-in texts of the languages tagged so, in that order.
std::vector<texts::TextSet> BuiltInSets(const std::vector<const char*>& tags);

// A text as the stub shows and logs it under code page 1252.
std::string To1252(const std::string& utf8);

}  // namespace sfx::test
