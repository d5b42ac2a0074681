/*
 * Turns the bytes of a dialog resource into a DialogTemplate and back. ParseDialogTemplate pulls
 * the fields in file order through a Reader whose failure flag sticks, so a short template is
 * caught by one check at the end. WriteDialogTemplate puts the same fields in the same order
 * through the Put helpers, so a field added on one side must be added on the other at the same
 * place. Between the two, SetControlText swaps a control's text in the parsed form, and the writer
 * then works out the new padding.
 */
#include "texts/dialog_template.h"

namespace sfx::texts {

namespace {

// When this style bit is set, a point size and a font name follow the caption. Parser and writer
// test the same bit, so both agree on where the first control starts.
constexpr uint32_t kDsSetFont = 0x40;
// The first word of the extended form (DIALOGEX): version 1, signature 0xFFFF.
constexpr uint32_t kExtendedSignature = 0xFFFF0001u;
constexpr size_t kMaxItems = 255;

// Reads little-endian values from a buffer it does not own and that must outlive it. at_ never
// passes size_, so size_ - at_ cannot wrap below zero. Once a read fails, ok() stays false and
// each later Word gives 0, so a caller may read on and ask once.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t at() const { return at_; }
    bool ok() const { return ok_; }

    uint16_t Word() {
        if (!ok_ || size_ - at_ < 2) return Fail();
        const uint16_t v = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    uint32_t Dword() {
        // The low half is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation. Bytes 01 00 FF FF give 0x0001, then 0xFFFF, and so 0xFFFF0001.
        const uint32_t low = Word();
        return low | (static_cast<uint32_t>(Word()) << 16);
    }
    int16_t Short() { return static_cast<int16_t>(Word()); }

    // A zero-terminated UTF-16 string.
    std::u16string Text() {
        std::u16string text;
        for (;;) {
            const uint16_t unit = Word();
            // When the data ends before the terminator, the units read so far are returned and
            // ok() is false.
            if (!ok_ || unit == 0) return text;
            text += static_cast<char16_t>(unit);
        }
    }
    NameOrNumber Name() {
        NameOrNumber name;
        if (!ok_ || size_ - at_ < 2) {
            Fail();
            return name;
        }
        // The first word is looked at without being consumed: for a string it is already the first
        // character, and Text must read it again.
        const uint16_t first = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        if (first == 0) {
            at_ += 2;
        } else if (first == 0xFFFF) {
            at_ += 2;
            name.kind = NameOrNumber::Kind::Number;
            name.number = Word();
        } else {
            name.kind = NameOrNumber::Kind::Text;
            name.text = Text();
        }
        return name;
    }
    void AlignTo4() {
        // Offsets count from the template's start: 26 becomes 28, and 28 stays.
        const size_t aligned = (at_ + 3) & ~size_t{3};
        if (aligned > size_) {
            Fail();
            return;
        }
        at_ = aligned;
    }

private:
    uint16_t Fail() {
        ok_ = false;
        return 0;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

void PutWord(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void PutDword(std::vector<uint8_t>* out, uint32_t v) {
    PutWord(out, static_cast<uint16_t>(v));
    PutWord(out, static_cast<uint16_t>(v >> 16));
}

void PutText(std::vector<uint8_t>* out, const std::u16string& text) {
    for (char16_t unit : text) PutWord(out, static_cast<uint16_t>(unit));
    PutWord(out, 0);
}

void PutName(std::vector<uint8_t>* out, const NameOrNumber& name) {
    switch (name.kind) {
        case NameOrNumber::Kind::None:
            PutWord(out, 0);
            break;
        case NameOrNumber::Kind::Number:
            PutWord(out, 0xFFFF);
            PutWord(out, name.number);
            break;
        case NameOrNumber::Kind::Text:
            PutText(out, name.text);
            break;
    }
}

// The counterpart of AlignTo4. It pads by the size of the whole vector, so the template must start
// at the vector's first byte.
void PadTo4(std::vector<uint8_t>* out) {
    while (out->size() % 4 != 0) out->push_back(0);
}

}  // namespace

bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* dialog,
                         std::string* error) {
    *dialog = DialogTemplate();
    Reader in(data, size);
    dialog->style = in.Dword();
    if (in.ok() && dialog->style == kExtendedSignature) {
        *error = "the dialog is in the extended form (DIALOGEX), which is not read here";
        return false;
    }
    dialog->exStyle = in.Dword();
    const uint16_t count = in.Word();
    dialog->x = in.Short();
    dialog->y = in.Short();
    dialog->cx = in.Short();
    dialog->cy = in.Short();
    if (in.ok() && count > kMaxItems) {
        *error = "the dialog has " + std::to_string(count) + " controls, more than " +
                 std::to_string(kMaxItems);
        return false;
    }
    dialog->menu = in.Name();
    dialog->windowClass = in.Name();
    dialog->caption = in.Text();
    if (dialog->style & kDsSetFont) {
        dialog->pointSize = in.Word();
        dialog->font = in.Text();
    }
    for (uint16_t i = 0; i < count && in.ok(); ++i) {
        in.AlignTo4();
        DialogItem item;
        item.style = in.Dword();
        item.exStyle = in.Dword();
        item.x = in.Short();
        item.y = in.Short();
        item.cx = in.Short();
        item.cy = in.Short();
        item.id = in.Word();
        item.windowClass = in.Name();
        item.text = in.Name();
        // Creation data, whose size word counts differently among the
        // compilers, is none in the stub's dialogs and refused here.
        if (in.Word() != 0 && in.ok()) {
            *error = "control " + std::to_string(i + 1) + " of the dialog has creation data";
            return false;
        }
        dialog->items.push_back(std::move(item));
    }
    // A short read anywhere above ends here, even one in the header, after which the loop does not
    // run. *dialog then holds only a part.
    if (!in.ok()) {
        *error = "the dialog template ends before its last control";
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& dialog) {
    std::vector<uint8_t> out;
    PutDword(&out, dialog.style);
    PutDword(&out, dialog.exStyle);
    PutWord(&out, static_cast<uint16_t>(dialog.items.size()));
    PutWord(&out, static_cast<uint16_t>(dialog.x));
    PutWord(&out, static_cast<uint16_t>(dialog.y));
    PutWord(&out, static_cast<uint16_t>(dialog.cx));
    PutWord(&out, static_cast<uint16_t>(dialog.cy));
    PutName(&out, dialog.menu);
    PutName(&out, dialog.windowClass);
    PutText(&out, dialog.caption);
    if (dialog.style & kDsSetFont) {
        PutWord(&out, dialog.pointSize);
        PutText(&out, dialog.font);
    }
    for (const DialogItem& item : dialog.items) {
        PadTo4(&out);
        PutDword(&out, item.style);
        PutDword(&out, item.exStyle);
        PutWord(&out, static_cast<uint16_t>(item.x));
        PutWord(&out, static_cast<uint16_t>(item.y));
        PutWord(&out, static_cast<uint16_t>(item.cx));
        PutWord(&out, static_cast<uint16_t>(item.cy));
        PutWord(&out, item.id);
        PutName(&out, item.windowClass);
        PutName(&out, item.text);
        PutWord(&out, 0);  // no creation data
    }
    return out;
}

bool SetControlText(DialogTemplate* dialog, uint16_t controlId, const std::u16string& text) {
    for (DialogItem& item : dialog->items) {
        if (item.id == controlId) {
            // The kind must change too, since PutName goes by it: a control that had a number or
            // no text would otherwise be written as before. An empty text becomes a single zero
            // word, the same bytes as none.
            item.text.kind = NameOrNumber::Kind::Text;
            item.text.text = text;
            return true;
        }
    }
    return false;
}

}  // namespace sfx::texts
