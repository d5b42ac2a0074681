// A dialog template (resource type 5) in its DIALOG form, the form the stub's
// resource script gives both its dialogs: read, texts replaced, written back
// byte for byte as the resource compiler wrote it. The packer writes the
// stub's two dialogs in each language this way, so their layout stays the
// resource script's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sfx::texts {

// A menu, class or control text: none, a number (0xFFFF then the number), or
// a zero-terminated UTF-16 string.
struct NameOrNumber {
    enum class Kind : uint8_t { None, Number, Text } kind = Kind::None;
    uint16_t number = 0;
    std::u16string text;
};

struct DialogItem {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    NameOrNumber windowClass, text;
};

struct DialogTemplate {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrNumber menu, windowClass;
    std::u16string caption;
    // With DS_SETFONT only.
    uint16_t pointSize = 0;
    std::u16string font;
    std::vector<DialogItem> items;
};

// Reads a DIALOG template of size bytes; fails, naming the fault, on the
// extended form (DIALOGEX), on controls with creation data, on anything that
// runs past the end and on more than 255 controls.
bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* dialog,
                         std::string* error);

// The template's bytes: header, then each control on a 4-byte boundary.
std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dialog);

// Sets the text of the control with id controlId; false when the dialog has
// no such control.
bool SetControlText(DialogTemplate* dialog, uint16_t controlId, const std::u16string& text);

}  // namespace sfx::texts
