/*
 * Builds the resources that carry the stub's texts in each chosen language. For each TextSet in
 * turn, BuildTextResources adds the progress dialog, the password dialog and a string table under
 * that set's language; a last resource can list the languages in the order given. TranslateDialog
 * starts from the Dutch bytes each time, so no language's texts carry over into the next. A text
 * that cannot be converted from UTF-8 to UTF-16 stops the build.
 */
#include "texts/text_resources.h"

#include "format/config_block.h"
#include "format/language_order.h"
#include "format/string_block.h"
#include "format/utf8.h"
#include "texts/dialog_template.h"

namespace sfx::texts {

bool Utf8ToUtf16(const std::string& utf8, std::u16string* out) {
    out->clear();
    // The loop has no step of its own: DecodeUtf8 moves i past the character it reads. On false,
    // *out holds what came before the bad bytes.
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        if (!DecodeUtf8(utf8, &i, &cp)) return false;
        AppendUtf16(cp, out);
    }
    return true;
}

namespace {

bool Wide(const std::string& utf8, const char* what, std::u16string* out, std::string* error) {
    if (Utf8ToUtf16(utf8, out)) return true;
    *error = std::string("the text of ") + what + " is not valid UTF-8";
    return false;
}

}  // namespace

bool TranslateDialog(const std::vector<uint8_t>& dutch, uint16_t id, const TextSet& set,
                     std::vector<uint8_t>* out, std::string* error) {
    DialogTemplate dialog;
    if (!ParseDialogTemplate(dutch.data(), dutch.size(), &dialog, error)) {
        *error = "the stub's dialog " + std::to_string(id) + ": " + *error;
        return false;
    }
    std::u16string caption, sentence, ok;
    const TextKey sentenceKey = id == kProgressDialogId ? TextKey::ProgressText : TextKey::PasswordText;
    if (!Wide(set.windowCaption, "caption", &caption, error) ||
        !Wide(set.Text(sentenceKey), InfoOf(sentenceKey).name, &sentence, error) ||
        !Wide(set.Text(TextKey::PasswordOk), "password_ok", &ok, error)) {
        return false;
    }
    dialog.caption = caption;
    // A missing control would leave Dutch text in a translated dialog without notice, so the lack
    // is an error, and *out stays as it was.
    bool found = SetControlText(&dialog, kDialogSentenceId, sentence);
    if (id == kPasswordDialogId) found = found && SetControlText(&dialog, kPasswordOkId, ok);
    if (!found) {
        *error = "the stub's dialog " + std::to_string(id) + " lacks a control for its texts";
        return false;
    }
    *out = WriteDialogTemplate(dialog);
    return true;
}

bool BuildTextResources(const std::vector<uint8_t>& progressDialog,
                        const std::vector<uint8_t>& passwordDialog,
                        const std::vector<TextSet>& sets, bool withOrder,
                        std::vector<TextResource>* out, std::string* error) {
    // On failure *out may hold the resources of earlier sets, so it is of use only after true.
    out->clear();
    if (sets.empty() || sets.size() > kMaxLanguages) {
        *error = "an installer holds 1 to " + std::to_string(kMaxLanguages) + " languages";
        return false;
    }
    LanguageOrder order;
    for (const TextSet& set : sets) {
        for (size_t i = 0; i < order.Count; ++i) {
            if (order.Ids[i] == set.languageId) {
                *error = "a language is given twice";
                return false;
            }
        }
        order.Ids[order.Count++] = set.languageId;
        for (uint16_t id : {kProgressDialogId, kPasswordDialogId}) {
            TextResource dialog;
            dialog.type = kDialogType;
            dialog.id = id;
            dialog.language = set.languageId;
            if (!TranslateDialog(id == kProgressDialogId ? progressDialog : passwordDialog, id,
                                 set, &dialog.data, error)) {
                return false;
            }
            out->push_back(std::move(dialog));
        }
        std::u16string strings[kStringsPerBlock];
        for (size_t k = 0; k < kTextKeyCount; ++k) {
            const KeyInfo& info = AllKeys()[k];
            // Keys with id 0 go into the dialogs. For the others the id serves directly as the
            // slot, which holds for block 1 of a Windows string table with its ids 0 to 15; the
            // ids in use run from 1 to 11, and a 16 would need a second block.
            if (info.stringId == 0) continue;
            if (!Wide(set.texts[k], info.name, &strings[info.stringId], error)) return false;
        }
        TextResource table;
        table.type = kStringTableType;
        table.id = StringBlockOf(1);
        table.language = set.languageId;
        table.data = WriteStringBlock(strings);
        out->push_back(std::move(table));
    }
    if (withOrder) {
        TextResource list;
        list.type = static_cast<uint16_t>(kConfigResourceType);
        list.name = kLanguageOrderName;
        list.data.resize(kMaxLanguageOrderSize);
        // The buffer is first made as large as the list can get, then cut to the size that
        // WriteLanguageOrder returns.
        list.data.resize(WriteLanguageOrder(order, list.data.data()));
        out->push_back(std::move(list));
    }
    return true;
}

}  // namespace sfx::texts
