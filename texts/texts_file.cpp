/*
 * Reads a vendor's key = text file into lists of replacement texts, and writes such a file from a
 * language's built-in texts. The parser goes through the content once, with a pointer to the list
 * that takes the next text. Each text is checked before it is stored, and the first fault ends the
 * parse with its line number in the error. What was read up to a fault stays in the result, so the
 * result is complete only when the parse returned true. ReplacementsFor then joins the general
 * list with one language's own.
 */
#include "texts/texts_file.h"

#include <cstdint>

#include "format/utf8.h"

namespace sfx::texts {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A text of blanks only gives an empty string, because begin runs up to end.
std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF) without control characters; *problem says what
// is wrong.
bool CheckCharacters(const std::string& text, std::string* problem) {
    // DecodeUtf8 moves i past the character it read, so the loop has no step of its own.
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        if (!DecodeUtf8(text, &i, &cp)) {
            *problem = "is not valid UTF-8";
            return false;
        }
        // The test needs the decoded code point: the bytes 0x80 to 0x9F are also ordinary
        // continuation bytes, as in U+00C4, which is C3 84. A tab inside a text is refused here
        // too.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            *problem = "holds a control character";
            return false;
        }
    }
    return true;
}

bool CheckText(TextKey key, const std::string& text, std::string* error) {
    const char* name = InfoOf(key).name;
    std::string problem;
    if (text.empty()) {
        *error = std::string("the text of ") + name + " is empty";
        return false;
    }
    if (!CheckCharacters(text, &problem)) {
        *error = std::string("the text of ") + name + " " + problem;
        return false;
    }
    // size() counts bytes, so 64 characters of two bytes each count as 128.
    if (text.size() > kMaxTextBytes) {
        *error = std::string("the text of ") + name + " is " + std::to_string(text.size()) +
                 " bytes long in UTF-8; a text holds at most " + std::to_string(kMaxTextBytes);
        return false;
    }
    // The text is checked against the stub's own text for the key, whichever section it stands in.
    return CheckReplacement(key, StubLanguage().texts[static_cast<size_t>(key)], text, error);
}

}  // namespace

bool ParseTextsFile(const std::string& content, TextsFile* file, std::string* error) {
    *file = TextsFile();
    std::vector<Replacement>* section = &file->everyLanguage;
    size_t at = 0;
    // A byte order mark is no part of the first line.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    // The step also runs on continue, so blank lines and comments count and the numbers match an
    // editor's.
    for (int number = 1; at < content.size(); ++number) {
        size_t end = content.find('\n', at);
        // A last line without a line feed ends at the content's end; at then lies one past it,
        // which ends the loop.
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::string trimmed = Trim(line);
        // A # opens a comment only at the start of a line; after the = it belongs to the text.
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (trimmed[0] == '[') {
            // The length test refuses "[]", which has both brackets but no tag.
            if (trimmed.back() != ']' || trimmed.size() < 3) {
                *error = where + "a section is a language tag in brackets, such as [de]";
                return false;
            }
            const std::string tag = trimmed.substr(1, trimmed.size() - 2);
            if (FindLanguage(tag) == nullptr) {
                *error = where + "[" + tag + "] is not a language the installer offers";
                return false;
            }
            for (const auto& existing : file->byLanguage) {
                if (existing.first == tag) {
                    *error = where + "the section [" + tag + "] comes twice";
                    return false;
                }
            }
            file->byLanguage.emplace_back(tag, std::vector<Replacement>());
            // emplace_back may move the earlier sections, so the pointer is taken again from the
            // new last entry.
            section = &file->byLanguage.back().second;
            continue;
        }
        // The first = divides the line, so "a = b = c" has the text "b = c".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            *error = where + "a text is written as key = text";
            return false;
        }
        const std::string name = Trim(line.substr(0, equals));
        TextKey key;
        if (!FindKey(name, &key)) {
            *error = where + "\"" + name + "\" is no key of the installer's texts";
            return false;
        }
        // Only the current section is searched: a key may stand in the general part and again
        // under a tag.
        for (const Replacement& r : *section) {
            if (r.key == key) {
                *error = where + name + " is given twice";
                return false;
            }
        }
        const std::string text = Trim(line.substr(equals + 1));
        if (!CheckText(key, text, error)) {
            *error = where + *error;
            return false;
        }
        section->push_back({key, text});
    }
    return true;
}

std::vector<Replacement> ReplacementsFor(const TextsFile& file, const std::string& tag) {
    // A key given in both parts comes twice, the language's own text last, so it wins when the
    // list is applied in order.
    std::vector<Replacement> out = file.everyLanguage;
    for (const auto& section : file.byLanguage) {
        if (section.first == tag) out.insert(out.end(), section.second.begin(), section.second.end());
    }
    return out;
}

std::string WriteTextsFile(const Language& language) {
    std::string out = std::string("# The installer's texts in ") + language.name + " (" +
                      language.tag +
                      "): one per line, key = text. Keep each %s and %d of a\n"
                      "# text in its order; write %% for a percent sign. At most 127 bytes "
                      "(UTF-8) a text.\n";
    const TextSet set = BuiltInTexts(language);
    // One index serves AllKeys() and set.texts, so both must keep the order of the TextKey values.
    for (size_t i = 0; i < kTextKeyCount; ++i) {
        const KeyInfo& info = AllKeys()[i];
        out += std::string("\n# ") + info.description + "\n" + info.name + " = " + set.texts[i] +
               "\n";
    }
    return out;
}

}  // namespace sfx::texts
