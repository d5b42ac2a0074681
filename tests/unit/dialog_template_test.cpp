#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "texts/dialog_template.h"

namespace sfx::texts {
namespace {

// A template in the form of the stub's password dialog: a font, a class by
// name, a control whose text is a number (the icon) and one with a text.
DialogTemplate SampleDialog() {
    DialogTemplate d;
    d.style = 0x80C800C4;  // WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK
    d.cx = 225;
    d.cy = 72;
    d.windowClass.kind = NameOrNumber::Kind::Text;
    d.windowClass.text = u"PROGRESS";
    d.caption = u"Korvane self-extracting exe";
    d.pointSize = 8;
    d.font = u"MS Sans Serif";
    DialogItem text;
    text.style = 0x50020000;
    text.x = 39, text.y = 12, text.cx = 169, text.cy = 19;
    text.id = 200;
    text.windowClass.kind = NameOrNumber::Kind::Number;
    text.windowClass.number = 0x82;  // static
    text.text.kind = NameOrNumber::Kind::Text;
    text.text.text = u"Voer het wachtwoord in.";
    DialogItem icon = text;
    icon.id = 0xFFFF;
    icon.text.kind = NameOrNumber::Kind::Number;
    icon.text.number = 103;
    DialogItem ok = text;
    ok.id = 1;
    ok.windowClass.number = 0x80;  // button
    ok.text.text = u"OK";
    d.items = {text, icon, ok};
    return d;
}

TEST(DialogTemplate, WritesReadsAndRewritesTheSameBytes) {
    const std::vector<uint8_t> bytes = WriteDialogTemplate(SampleDialog());
    // Header (18 bytes), no menu (2), the class (9 units), the caption (28),
    // the point size (2) and the font (14 units): 120 bytes; then each control
    // on a 4-byte boundary.
    ASSERT_GE(bytes.size(), 120u);
    EXPECT_EQ(bytes[8], 3);  // controls
    DialogTemplate read;
    std::string error;
    ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &read, &error)) << error;
    EXPECT_EQ(read.caption, u"Korvane self-extracting exe");
    EXPECT_EQ(read.font, u"MS Sans Serif");
    ASSERT_EQ(read.items.size(), 3u);
    EXPECT_EQ(read.items[1].text.kind, NameOrNumber::Kind::Number);
    EXPECT_EQ(read.items[1].text.number, 103);
    EXPECT_EQ(read.items[1].id, 0xFFFF);
    EXPECT_EQ(read.items[0].cx, 169);
    EXPECT_EQ(WriteDialogTemplate(read), bytes);

    ASSERT_TRUE(SetControlText(&read, 200, u"Geben Sie das Kennwort ein."));
    ASSERT_TRUE(SetControlText(&read, 1, u"Aceptar"));
    EXPECT_FALSE(SetControlText(&read, 104, u"x"));
    read.caption = u"Setup";
    const std::vector<uint8_t> changed = WriteDialogTemplate(read);
    DialogTemplate again;
    ASSERT_TRUE(ParseDialogTemplate(changed.data(), changed.size(), &again, &error)) << error;
    EXPECT_EQ(again.caption, u"Setup");
    EXPECT_EQ(again.items[0].text.text, u"Geben Sie das Kennwort ein.");
    EXPECT_EQ(again.items[2].text.text, u"Aceptar");
    EXPECT_EQ(again.items[1].text.number, 103);
    EXPECT_EQ(again.items[2].x, read.items[2].x);
}

TEST(DialogTemplate, RefusesWhatItCannotRewriteWhole) {
    const std::vector<uint8_t> bytes = WriteDialogTemplate(SampleDialog());
    DialogTemplate read;
    std::string error;
    // Every cut short before the last control's end.
    for (size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(ParseDialogTemplate(bytes.data(), size, &read, &error)) << size;
    }
    std::vector<uint8_t> extended = bytes;
    extended[0] = 1, extended[1] = 0, extended[2] = 0xFF, extended[3] = 0xFF;
    EXPECT_FALSE(ParseDialogTemplate(extended.data(), extended.size(), &read, &error));
    EXPECT_NE(error.find("DIALOGEX"), std::string::npos) << error;
    std::vector<uint8_t> withData = bytes;
    withData[withData.size() - 2] = 4;  // the last control's creation data size
    EXPECT_FALSE(ParseDialogTemplate(withData.data(), withData.size(), &read, &error));
    EXPECT_NE(error.find("control 3 of the dialog has creation data"), std::string::npos) << error;
}

}  // namespace
}  // namespace sfx::texts
