// The resource script: strings, dialog templates and the block placeholder,
// read back from this test program, which links the same compiled resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "res/resource_ids.h"

namespace {

TEST(StringTable, DutchTextsExactly) {
    struct Case { UINT id; const char* text; };
    const Case cases[] = {
        {1, "Korvane self-extracting EXE"},
        {2, "Kon niet genoeg schijfruimte vinden om de bestanden op te halen."},
        {3, "Extract mislukt: return van extract=%d"},
        {4, "WinExec mislukt: return=%d"},
        {5, "Kon doelbestand %s niet aanmaken.  Foutnummer: %d"},
        {6, "Kon doelbestand %s niet openen."},
        {7, "U heeft een onjuist wachtwoord ingevoerd."},
        {8, "Dit zal %s installeren. Wilt u doorgaan?"},
        {9, "Kon directory %s niet aanmaken."},
        {10, "Dit bestand is niet het juiste formaat of is beschadigd en kan niet worden gebruikt."},
        {11, "De decompressie van %s is mislukt. Er is waarschijnlijk niet genoeg schijfruimte vrij in de TEMP directory."},
    };
    for (const Case& c : cases) {
        // Room for the longest text and its terminator: LoadStringA cuts a longer string to the
        // buffer, and the comparison would then fail.
        char buf[128];
        const int n = LoadStringA(GetModuleHandleA(nullptr), c.id, buf, sizeof(buf));
        EXPECT_STREQ(buf, c.text) << "string " << c.id;
        // LoadStringA returns the number of characters copied, without the terminator, so this
        // catches a cut string as well as an absent one.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    }
    // Every string is in Dutch (Netherlands), 1043: strings 1 to 15 form block 1.
    EXPECT_NE(FindResourceExA(nullptr, MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(1), 1043), nullptr);
}

// Reads a DIALOG (not DIALOGEX) template's header style and class.
struct DialogHeader {
    DWORD style;
    DWORD exStyle;
    WORD items;
    // The fields end at 4 + 4 + 2 + 4 * 2 = 18 bytes, while sizeof gives 20, as the DWORDs make
    // the compiler pad the end. The menu, class and caption follow directly at byte 18, so they
    // can't be reached by stepping over one DialogHeader.
    short x, y, cx, cy;
};

const DialogHeader* LoadDialogHeader(int id) {
    // Asks for exactly this language, so a template stored under another one can give null here.
    HRSRC info = FindResourceExA(nullptr, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(id), 1043);
    if (info == nullptr) return nullptr;
    // The pointer leads into the loaded module itself; there is nothing to free.
    return static_cast<const DialogHeader*>(LockResource(LoadResource(nullptr, info)));
}

TEST(DialogTemplates, ProgressDialog) {
    const auto* d = LoadDialogHeader(IDD_PROGRESS);
    ASSERT_NE(d, nullptr);
    // Compared as a whole, so an extra style bit fails just as a missing one does. Without
    // WS_VISIBLE the dialog stays hidden until it is shown.
    EXPECT_EQ(d->style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(d->exStyle, 0u);
    EXPECT_EQ(d->items, 3);
    // Sizes in a template are dialog units, which scale with the dialog's font, not pixels.
    EXPECT_EQ(d->cx, 199);
    EXPECT_EQ(d->cy, 65);
    // Menu (none), then the class name "Progress".
    const auto* words = reinterpret_cast<const WORD*>(reinterpret_cast<const char*>(d) + 18);
    // A single zero word means no menu, which is why the class name starts one word further, at
    // byte 20.
    EXPECT_EQ(words[0], 0);
    // The resource compiler stores class names upper-cased; window class
    // names compare without regard to case.
    const wchar_t* cls = reinterpret_cast<const wchar_t*>(words + 1);
    EXPECT_EQ(0, lstrcmpiW(cls, L"Progress"));
}

TEST(DialogTemplates, PasswordDialog) {
    const auto* d = LoadDialogHeader(IDD_PASSWORD);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME |
                                           DS_SETFONT | DS_3DLOOK));
    EXPECT_EQ(d->items, 4);
    EXPECT_EQ(d->cx, 225);
    EXPECT_EQ(d->cy, 72);
}

TEST(ConfigPlaceholder, FourHundredTwentyTwoZeroBytes) {
    // The leading # makes Windows read the type as the number 1024, while MYRESOURCE is a real
    // name.
    HRSRC info = FindResourceA(nullptr, "MYRESOURCE", "#1024");
    ASSERT_NE(info, nullptr);
    // Fatal on a mismatch, because the loop below reads 422 bytes.
    ASSERT_EQ(SizeofResource(nullptr, info), 422u);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, info)));
    for (int i = 0; i < 422; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(Icons, GroupsExist) {
    // LoadIconA resolves the group to one of its images, so both must be present. These icons are
    // shared and need no DestroyIcon.
    EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_SETUP)), nullptr);
    EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_BOX)), nullptr);
}

}  // namespace
