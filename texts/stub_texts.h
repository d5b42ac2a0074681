// The stub's texts as data: every text it shows or logs, by key, in each
// language the packer offers. Dutch is the stub's own: its texts are the
// resource script's, byte for byte, so an installer packed without choosing a
// language or wording is the stub as built. The other languages are
// translations of them with the same conversions (%s, %d) in the same order.
//
// A text reaches the stub in a string table or a dialog template; the stub
// loads a message into a 128-byte buffer in the system's ANSI code page, so
// a text holds at most kMaxTextBytes bytes in that code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx::texts {

enum class TextKey : uint8_t {
    Caption,             // every message box, the progress window and the password dialog
    NoWorkFolder,        // no working folder could be made
    ExtractFailed,       // extraction failed with an outcome code (%d)
    StartFailed,         // the setup program could not be started (%d)
    CannotCreateFile,    // the temporary archive could not be created (%s, %d)
    CannotOpenFile,      // the temporary archive could not be opened (%s)
    WrongPassword,       // a wrong password
    ConfirmInstall,      // the install prompt (%s: the product title)
    CannotCreateFolder,  // a folder could not be created (%s)
    BadFormat,           // the installer is damaged
    DecompressFailed,    // a file did not expand (%s)
    ProgressText,        // the sentence of the progress window
    PasswordText,        // the sentence of the password dialog
    PasswordOk,          // the password dialog's button
};
constexpr size_t kTextKeyCount = 14;

// The most bytes a text may take in the ANSI code page of the systems that
// use its language: the stub's buffers hold 128 bytes with the terminator.
constexpr size_t kMaxTextBytes = 127;

struct KeyInfo {
    TextKey key;
    const char* name;         // as written in a texts file
    uint16_t stringId;        // its entry in the string table; 0 for dialog texts
    bool formatted;           // passed to the formatting function as a pattern
    const char* description;  // what the text is, for a texts file's comments
};

// Every key, in the order above.
const KeyInfo* AllKeys();
const KeyInfo& InfoOf(TextKey key);
// The key named name; false when there is none.
bool FindKey(const std::string& name, TextKey* key);

struct Language {
    const char* tag;          // as given to the packer: nl, en, de, fr, es
    const char* name;         // in English
    uint16_t languageId;      // the resource language (LANGID)
    uint16_t ansiCodePage;    // of Windows systems that use the language
    const char* texts[kTextKeyCount];  // UTF-8, by TextKey
    // The two windows' caption where it differs from the message boxes'
    // (the stub's Dutch writes "exe" there); null when it does not.
    const char* windowCaption;
};

// The languages offered, Dutch first.
const std::vector<Language>& AllLanguages();
// The language tagged tag (lower case as listed); null when none is.
const Language* FindLanguage(const std::string& tag);
// The language whose resource language is languageId; null when none is.
const Language* FindLanguageById(uint16_t languageId);
// The stub's own language, Dutch.
const Language& StubLanguage();

// One language's texts as an installer carries them: the built-in ones, or
// the vendor's in their place (UTF-8).
struct TextSet {
    uint16_t languageId = 0;
    std::string texts[kTextKeyCount];
    std::string windowCaption;  // the caption of the two windows

    const std::string& Text(TextKey key) const { return texts[static_cast<size_t>(key)]; }
};

// The built-in texts of a language.
TextSet BuiltInTexts(const Language& language);

// Puts text in place of key's text (the windows' caption follows the
// caption). The text must already have passed CheckReplacement.
void ReplaceText(TextSet* set, TextKey key, const std::string& text);

// The conversions that the formatting function would see in text, in order:
// one letter each ("sd" for "%s ... %d"). "%%" is a plain percent sign and
// counts for none. False, with the offending piece in *problem, for any other
// use of %: another conversion ("%x", "%n", "%ls"), a width or flag ("%5d",
// "%-s"), a % at the end.
bool ReadConversions(const std::string& text, std::string* conversions, std::string* problem);

// Whether replacement may take the place of original as key's text: for a
// formatted text, exactly the conversions of original, in the same order.
// Texts that are shown as written (the caption, the dialogs' texts) may hold
// any %. *error names the key.
bool CheckReplacement(TextKey key, const std::string& original, const std::string& replacement,
                      std::string* error);

}  // namespace sfx::texts
