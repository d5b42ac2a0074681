/*
 * Turns a list of language tags into the texts an installer shows and swaps them into the stub's
 * resources, and reads the packed languages back from an image. ParseLanguageList yields pointers
 * to known languages, MakeTextSets makes one checked set for each, and ApplyTexts rebuilds the
 * dialogs and the string block from those sets. The order of the tags is carried through the sets,
 * and a separate order resource records it when needed. ReadTextLanguages looks for that resource
 * first and otherwise collects the languages of the string tables.
 */
#include "pack/installer/installer_texts.h"

#include <algorithm>
#include <cstdio>

#include "format/config_block.h"
#include "format/language_order.h"
#include "format/string_block.h"
#include "pack/installer/stub_resources.h"
#include "pack/text/codepage.h"
#include "texts/text_resources.h"

namespace sfx::pack {

namespace {

bool IsType(const Resource& r, uint16_t type) { return !r.type.isName && r.type.number == type; }

// The order resource shares its type with the configuration block, so the name decides.
bool IsOrder(const Resource& r) {
    if (!IsType(r, static_cast<uint16_t>(kConfigResourceType)) || !r.name.isName) return false;
    const std::string wanted = kLanguageOrderName;
    return r.name.name == std::u16string(wanted.begin(), wanted.end());
}

bool Is(const Resource& r, uint16_t type, uint16_t id) {
    return IsType(r, type) && !r.name.isName && r.name.number == id;
}

// The resource type/id, in the stub's own Dutch where it has several.
const Resource* Find(const std::vector<Resource>& resources, uint16_t type, uint16_t id) {
    const Resource* found = nullptr;
    for (const Resource& r : resources) {
        if (!Is(r, type, id)) continue;
        // A match in the stub's language wins wherever it stands; otherwise the first match found
        // is returned, or null. The pointer goes into resources and is lost when the vector
        // changes.
        if (r.language == texts::StubLanguage().languageId) return &r;
        if (found == nullptr) found = &r;
    }
    return found;
}

// text as the stub loads it on the language's systems: in their ANSI code
// page, within its buffers.
bool CheckAnsi(const texts::Language& language, const char* key, const std::string& text,
               std::string* error) {
    const std::string what = std::string("the text of ") + key + " for " + language.name + " (" +
                             language.tag + ")";
    // 1252 is the only code page converted to here, so a language with another one is refused
    // before its text is looked at.
    if (language.ansiCodePage != 1252) {
        *error = what + ": sfxpack cannot convert to code page " +
                 std::to_string(language.ansiCodePage);
        return false;
    }
    std::string ansi;
    if (!Utf8ToCodePage(text, CodePage::Windows1252, what, &ansi, error)) return false;
    // Measured after the conversion, since lengths differ: an e with an acute accent is two bytes
    // in UTF-8 but one in code page 1252.
    if (ansi.size() > texts::kMaxTextBytes) {
        *error = what + " takes " + std::to_string(ansi.size()) + " bytes in code page 1252; " +
                 "the installer holds at most " + std::to_string(texts::kMaxTextBytes);
        return false;
    }
    return true;
}

bool SameTexts(const texts::TextSet& a, const texts::TextSet& b) {
    return a.languageId == b.languageId && a.windowCaption == b.windowCaption &&
           std::equal(std::begin(a.texts), std::end(a.texts), std::begin(b.texts));
}

}  // namespace

std::string KnownLanguageTags() {
    std::string tags;
    for (const texts::Language& l : texts::AllLanguages()) {
        tags += (tags.empty() ? "" : ", ") + std::string(l.tag);
    }
    return tags;
}

bool ParseLanguageList(const std::string& list, std::vector<const texts::Language*>* languages,
                       std::string* error) {
    languages->clear();
    size_t at = 0;
    while (true) {
        // The last tag has no comma behind it; min turns npos into the list's length, which also
        // ends the loop below. For "nl," the second round starts at 3, the list's length, and cuts
        // out an empty tag, so a trailing comma is an error, as is an empty list. Spaces are not
        // trimmed and count as part of the tag.
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string tag = list.substr(at, comma - at);
        const texts::Language* language = texts::FindLanguage(tag);
        if (tag.empty()) {
            *error = "\"" + list + "\" holds an empty language; give tags separated by commas (" +
                     KnownLanguageTags() + ")";
            return false;
        }
        if (language == nullptr) {
            *error = "\"" + tag + "\" is not a language sfxpack offers; it offers " +
                     KnownLanguageTags();
            return false;
        }
        // Compares pointers, not spellings: two tags that FindLanguage resolves to the same entry
        // count as a repeat.
        if (std::find(languages->begin(), languages->end(), language) != languages->end()) {
            *error = tag + " is given twice";
            return false;
        }
        languages->push_back(language);
        if (comma == list.size()) break;
        at = comma + 1;
    }
    if (languages->size() > kMaxLanguages) {
        *error = "an installer holds at most " + std::to_string(kMaxLanguages) + " languages";
        return false;
    }
    return true;
}

bool MakeTextSets(const std::vector<const texts::Language*>& languages,
                  const texts::TextsFile* file, std::vector<texts::TextSet>* sets,
                  std::string* error) {
    sets->clear();
    if (file != nullptr) {
        // A section for a language that is not packed is an error, so that its texts are not
        // silently ignored. The section name must equal the tag exactly.
        for (const auto& section : file->byLanguage) {
            const bool packed = std::any_of(languages.begin(), languages.end(),
                                            [&](const texts::Language* l) {
                                                return section.first == l->tag;
                                            });
            if (!packed) {
                *error = "it has a section [" + section.first + "], but " + section.first +
                         " is not among the installer's languages";
                return false;
            }
        }
    }
    for (const texts::Language* language : languages) {
        texts::TextSet set = texts::BuiltInTexts(*language);
        if (file != nullptr) {
            for (const texts::Replacement& r : texts::ReplacementsFor(*file, language->tag)) {
                // A text the same as the built-in one changes nothing: the
                // Dutch windows keep their own caption ("exe") when a
                // complete Dutch file repeats the message boxes' one.
                if (r.text == set.Text(r.key)) continue;
                texts::ReplaceText(&set, r.key, r.text);
            }
        }
        // Runs after the replacements, so built-in and replaced texts pass the same test. The
        // window caption is kept outside the texts array and needs its own check.
        for (size_t k = 0; k < texts::kTextKeyCount; ++k) {
            if (!CheckAnsi(*language, texts::AllKeys()[k].name, set.texts[k], error)) return false;
        }
        if (!CheckAnsi(*language, "caption (its windows)", set.windowCaption, error)) return false;
        sets->push_back(std::move(set));
    }
    return true;
}

// True only for a single set identical to what the stub already carries; ApplyTexts then has
// nothing to do.
bool AreStubTexts(const std::vector<texts::TextSet>& sets) {
    return sets.size() == 1 && SameTexts(sets[0], texts::BuiltInTexts(texts::StubLanguage()));
}

// Only the stub's own language on its own goes without an order resource, even if its texts were
// replaced. A single other language still gets one.
bool NeedsLanguageOrder(const std::vector<texts::TextSet>& sets) {
    return !(sets.size() == 1 && sets[0].languageId == texts::StubLanguage().languageId);
}

bool ReplaceTextResources(std::vector<Resource>* resources,
                          const std::vector<texts::TextSet>& sets, bool withOrder,
                          std::string* error) {
    // Both pointers go into *resources, so the new resources must be built from their data before
    // the erase below. A failure up to that point leaves the list unchanged.
    const Resource* progress = Find(*resources, texts::kDialogType, texts::kProgressDialogId);
    const Resource* password = Find(*resources, texts::kDialogType, texts::kPasswordDialogId);
    if (progress == nullptr || password == nullptr) {
        *error = "it has no progress or password dialog to write the texts into";
        return false;
    }
    std::vector<texts::TextResource> built;
    if (!texts::BuildTextResources(progress->data, password->data, sets, withOrder, &built,
                                   error)) {
        return false;
    }
    // The two dialogs and the texts' string block go in every language, and
    // any order resource.
    const uint16_t block = StringBlockOf(1);
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [&](const Resource& r) {
                                        return Is(r, texts::kDialogType, texts::kProgressDialogId) ||
                                               Is(r, texts::kDialogType, texts::kPasswordDialogId) ||
                                               Is(r, texts::kStringTableType, block) || IsOrder(r);
                                    }),
                     resources->end());
    for (texts::TextResource& t : built) {
        Resource r;
        r.type = ResourceId::Number(t.type);
        // An empty name means the resource is identified by number; otherwise the name is widened
        // to UTF-16 char by char, which suits ASCII.
        if (t.name.empty()) {
            r.name = ResourceId::Number(t.id);
        } else {
            r.name.isName = true;
            r.name.name.assign(t.name.begin(), t.name.end());
        }
        r.language = t.language;
        r.data = std::move(t.data);
        resources->push_back(std::move(r));
    }
    return true;
}

bool ApplyTexts(std::vector<uint8_t>* image, const std::vector<texts::TextSet>& sets,
                std::string* error) {
    // With no sets, or just the stub's own texts, the image is not even parsed and stays as it is.
    if (sets.empty() || AreStubTexts(sets)) return true;
    PeSection section;
    std::vector<Resource> resources;
    if (!ReadStubResources(*image, &section, &resources, error) ||
        !ReplaceTextResources(&resources, sets, NeedsLanguageOrder(sets), error)) {
        return false;
    }
    return WriteStubResources(image, section, resources, error);
}

bool ReadTextLanguages(const std::vector<Resource>& resources, std::vector<uint16_t>* languages,
                       bool* ordered, std::string* error) {
    languages->clear();
    *ordered = false;
    // The first order resource settles the matter, and one that is malformed is an error, with no
    // fallback to the string tables. *ordered becomes true only once it has parsed.
    for (const Resource& r : resources) {
        if (!IsOrder(r)) continue;
        LanguageOrder order;
        if (!ParseLanguageOrder(r.data.data(), r.data.size(), &order)) {
            *error = "its list of languages is not well formed";
            return false;
        }
        languages->assign(order.Ids, order.Ids + order.Count);
        *ordered = true;
        return true;
    }
    // Without an order resource the languages come in the order of the resource list, each once:
    // tables in 1043, 1031 and 1043 give 1043, 1031. *ordered stays false, so the first one must
    // not be taken for the fallback.
    for (const Resource& r : resources) {
        if (IsType(r, texts::kStringTableType) &&
            std::find(languages->begin(), languages->end(), r.language) == languages->end()) {
            languages->push_back(r.language);
        }
    }
    return true;
}

std::string LanguageTag(uint16_t languageId) {
    // An id missing from the table is shown as four hexadecimal digits; 1036 would become 0x040C.
    // Sixteen bits never need more than four digits, so the buffer is ample.
    if (const texts::Language* l = texts::FindLanguageById(languageId)) return l->tag;
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(languageId));
    return text;
}

}  // namespace sfx::pack
