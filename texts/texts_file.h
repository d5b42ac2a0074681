// The vendor's wording: a UTF-8 text file that replaces any of the stub's
// texts by key.
//
//   # a comment
//   caption = MyApp Setup                 for every language of the installer
//   [de]
//   progress_text = Bitte warten ...      for German only
//
// One text per line, "key = text"; blanks around the key and the text are
// dropped. Lines before the first [tag] apply to every language, lines after
// a [tag] to that language. A key may stand once per section. Each text must
// keep the conversions (%s, %d) of the text it replaces, in order, hold no
// control character, and fit the stub's buffers: at most kMaxTextBytes bytes
// in UTF-8, which bounds its length in every ANSI code page (the converting
// to the languages' code page is the packer's, which refuses characters the
// code page cannot carry).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "texts/stub_texts.h"

namespace sfx::texts {

struct Replacement {
    TextKey key;
    std::string text;  // UTF-8
};

struct TextsFile {
    std::vector<Replacement> everyLanguage;
    // By language tag, in the order the sections come.
    std::vector<std::pair<std::string, std::vector<Replacement>>> byLanguage;
};

// Reads the file's content. *error is "line N: ..." naming the key where
// there is one.
bool ParseTextsFile(const std::string& content, TextsFile* file, std::string* error);

// The replacements for one language: the file's general ones, then its own.
std::vector<Replacement> ReplacementsFor(const TextsFile& file, const std::string& tag);

// A complete file of the language's built-in texts, each key with its
// description as a comment, to start a vendor's file from.
std::string WriteTextsFile(const Language& language);

}  // namespace sfx::texts
