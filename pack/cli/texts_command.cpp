/*
 * Turns the --language and --texts values into text sets for the installer, and prints a
 * language's texts file. MakeInstallerTexts reads the file, if given, and joins it with the
 * languages; each failure gets the name of the option at fault in front.
 */
#include "pack/cli/texts_command.h"

#include <cstdio>

#include "pack/cli/exit_codes.h"
#include "pack/cli/report.h"
#include "pack/installer/installer_texts.h"
#include "pack/sys/file.h"
#include "texts/texts_file.h"

namespace sfx::pack {

namespace {

// A texts file is a few kilobytes; anything this large is no texts file.
constexpr int64_t kMaxTextsFileSize = 1 << 20;

bool ReadTextsFile(const std::string& path, texts::TextsFile* file, std::string* error) {
    std::vector<uint8_t> bytes;
    // Reads one byte more than allowed, so that a file over the limit can be told from one that
    // just fits: 1048577 bytes read means too large.
    if (!ReadFileHead(path, kMaxTextsFileSize + 1, &bytes, error, "the texts file " + path)) {
        return false;
    }
    if (static_cast<int64_t>(bytes.size()) > kMaxTextsFileSize) {
        *error = "--texts: the texts file " + path + " is larger than 1 MiB, which no texts file is";
        return false;
    }
    if (!texts::ParseTextsFile(std::string(bytes.begin(), bytes.end()), file, error)) {
        *error = "--texts: " + path + ", " + *error;
        return false;
    }
    return true;
}

}  // namespace

bool MakeInstallerTexts(const std::string& languageList, const std::string& textsPath,
                        std::vector<texts::TextSet>* sets, std::string* error) {
    sets->clear();
    if (languageList.empty() && textsPath.empty()) return true;
    // The stub's language stands when only a texts file is given.
    std::vector<const texts::Language*> languages = {&texts::StubLanguage()};
    if (!languageList.empty() && !ParseLanguageList(languageList, &languages, error)) {
        *error = "--language: " + *error;
        return false;
    }
    // Stays unused without a texts file; MakeTextSets then gets a null pointer.
    texts::TextsFile file;
    if (!textsPath.empty() && !ReadTextsFile(textsPath, &file, error)) return false;
    if (!MakeTextSets(languages, textsPath.empty() ? nullptr : &file, sets, error)) {
        *error = (textsPath.empty() ? "--language: " : "--texts: " + textsPath + ": ") + *error;
        return false;
    }
    return true;
}

CLI::Validator LanguageCheck(bool list) {
    return CLI::Validator(
        [list](std::string& value) -> std::string {
            std::vector<const texts::Language*> languages;
            std::string error;
            if (list && !ParseLanguageList(value, &languages, &error)) return error;
            if (!list && texts::FindLanguage(value) == nullptr) {
                return "\"" + value + "\" is not a language sfxpack offers; it offers " +
                       KnownLanguageTags();
            }
            return std::string();
        },
        list ? "TAG,..." : "TAG");
}

int PrintTexts(const std::string& tag) {
    // The tag was checked by LanguageCheck.
    const texts::Language* language = &texts::StubLanguage();
    if (!tag.empty()) language = texts::FindLanguage(tag);
    if (language == nullptr) return Fail("texts: no language " + tag);
    const std::string file = texts::WriteTextsFile(*language);
    // Written by length; main checks stdout for a failed write.
    std::fwrite(file.data(), 1, file.size(), stdout);
    return kExitSuccess;
}

}  // namespace sfx::pack
