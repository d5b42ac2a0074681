// The installer's texts on the command line: pack's --language and --texts,
// and the texts command, which prints a complete texts file.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "texts/stub_texts.h"

namespace sfx::pack {

// The text sets for pack's --language list and --texts file, each checked
// (empty when neither is given: the stub's own texts). Without --language
// the one language is Dutch.
bool MakeInstallerTexts(const std::string& languageList, const std::string& textsPath,
                        std::vector<texts::TextSet>* sets, std::string* error);

// The check of a --language value: a list (pack) or one tag (texts), each
// tag one sfxpack offers; a wrong one is wrong usage.
CLI::Validator LanguageCheck(bool list);

// sfxpack texts [--language TAG]: the complete texts file of the language
// (Dutch without one) on stdout; the exit code.
int PrintTexts(const std::string& tag);

}  // namespace sfx::pack
