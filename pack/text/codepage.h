// The code page of the names and texts inside an installer. The stub reads
// them as bytes of the system's ANSI code page; the packer gets UTF-8 (from
// the file system and the command line) and converts.
#pragma once

#include <string>

namespace sfx::pack {

enum class CodePage {
    Ascii,        // printable ASCII only: the same bytes under every ANSI code page
    Windows1252,  // Western European; the single-byte code page of Dutch Windows
};

// "ascii" or "1252" (also "cp1252", "windows-1252").
bool ParseCodePage(const std::string& text, CodePage* codePage);
const char* CodePageName(CodePage codePage);

// Converts UTF-8 text to the code page. Fails on invalid UTF-8 and on any
// character the code page cannot carry; *error then says so of what (such
// as "the product title") and names the character.
bool Utf8ToCodePage(const std::string& utf8, CodePage codePage, const std::string& what,
                    std::string* out, std::string* error);

// Converts UTF-8 text to UTF-16, which carries every character. Fails on
// invalid UTF-8; *error then says so of what.
bool Utf8ToUtf16Checked(const std::string& utf8, const std::string& what, std::u16string* out,
                        std::string* error);

// Windows-1252 bytes as UTF-8, for showing names and creating files on the
// host. The five bytes 1252 leaves undefined map to U+0081 and the like, as
// Windows itself maps them, so every byte string converts.
std::string Cp1252ToUtf8(const std::string& bytes);

// Windows-1252 text with its letters in upper case, as Windows compares
// file names (ASCII and the accented Latin letters).
std::string FoldCase1252(const std::string& bytes);

// Text for a terminal: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 become \xNN, and the marks and overrides of the text's
// direction \uNNNN, so that a text from an installer cannot move the
// cursor, change colours or read backwards.
std::string PrintableName(const std::string& utf8);

}  // namespace sfx::pack
