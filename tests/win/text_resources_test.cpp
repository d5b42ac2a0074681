// The stub's texts in its resources: the Dutch resources as compiled equal
// the texts the packer holds and writes, every language's dialogs fit their
// controls, and the stub's loader reads a language's strings and dialogs.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/string_block.h"
#include "res/resource_ids.h"
#include "support/win/test_support_win.h"
#include "texts/dialog_template.h"
#include "win32/text_language.h"

namespace sfx::test {
namespace {

constexpr WORD kDutch = 0x0413;

std::vector<uint8_t> OwnResource(int type, int id) {
    HRSRC info = FindResourceExA(nullptr, MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(id), kDutch);
    if (info == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, info)));
    return std::vector<uint8_t>(data, data + SizeofResource(nullptr, info));
}

std::u16string Units(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The packer writes Dutch as the resource compiler did: the same string
// block and, from the stub's own templates, the same dialogs.
TEST(TextResources, TheDutchResourcesAreTheTextsThePackerWrites) {
    const texts::TextSet dutch = texts::BuiltInTexts(texts::StubLanguage());
    std::u16string entries[kStringsPerBlock];
    for (size_t k = 0; k < texts::kTextKeyCount; ++k) {
        const texts::KeyInfo& info = texts::AllKeys()[k];
        if (info.stringId != 0) entries[info.stringId] = Units(dutch.texts[k]);
    }
    EXPECT_EQ(WriteStringBlock(entries), OwnResource(6, 1));

    for (int id : {IDD_PROGRESS, IDD_PASSWORD}) {
        const std::vector<uint8_t> compiled = OwnResource(5, id);
        ASSERT_FALSE(compiled.empty()) << id;
        texts::DialogTemplate dialog;
        std::string error;
        ASSERT_TRUE(texts::ParseDialogTemplate(compiled.data(), compiled.size(), &dialog, &error))
            << error;
        EXPECT_EQ(texts::WriteDialogTemplate(dialog), compiled) << id;
        EXPECT_EQ(TranslatedDialog(compiled, id, dutch), compiled) << id;
        EXPECT_EQ(dialog.caption, Units(dutch.windowCaption));
    }
}

// What of dialog id with set's texts does not fit its control, in the
// dialog's font as Wine draws MS Sans Serif 8: the sentence's word-wrapped
// height, the button's text, the caption in the title bar's font. Empty when
// everything fits.
std::string Misfits(const texts::TextSet& set, int id) {
    const std::vector<uint8_t> bytes = TranslatedDialog(OwnResource(5, id), id, set);
    // Created hidden, with the standard dialog class, only to measure.
    texts::DialogTemplate hidden;
    std::string error;
    if (!texts::ParseDialogTemplate(bytes.data(), bytes.size(), &hidden, &error)) return error;
    hidden.style &= ~static_cast<uint32_t>(WS_VISIBLE);
    hidden.windowClass = texts::NameOrNumber();
    const std::vector<uint8_t> shown = texts::WriteDialogTemplate(hidden);
    HWND dialog = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(shown.data()), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    if (dialog == nullptr) return "no dialog";
    std::string misfits;
    HDC dc = GetDC(dialog);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    for (int control : {200, static_cast<int>(IDOK)}) {
        HWND item = GetDlgItem(dialog, control);
        if (item == nullptr) continue;
        wchar_t text[256];
        const int length = GetWindowTextW(item, text, 256);
        RECT client;
        GetClientRect(item, &client);
        // A tenth of the width spare, for fonts a little wider than Wine's.
        const LONG width = control == 200 ? client.right * 9 / 10 : client.right;
        RECT needed = {0, 0, width, 0};
        DrawTextW(dc, text, length, &needed,
                  control == 200 ? DT_CALCRECT | DT_WORDBREAK : DT_CALCRECT | DT_SINGLELINE);
        const int margin = control == IDOK ? 8 : 0;  // the button's edges
        if (needed.bottom > client.bottom || needed.right > client.right - margin) {
            misfits += "control " + std::to_string(control) + " needs " +
                       std::to_string(needed.right) + "x" + std::to_string(needed.bottom) +
                       ", has " + std::to_string(client.right) + "x" +
                       std::to_string(client.bottom) + "; ";
        }
    }
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    HFONT captionFont = CreateFontIndirectW(&metrics.lfCaptionFont);
    HGDIOBJ old = SelectObject(dc, captionFont);
    SIZE caption;
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(hidden.caption.c_str()),
                          static_cast<int>(hidden.caption.size()), &caption);
    SelectObject(dc, old);
    DeleteObject(captionFont);
    RECT window;
    GetWindowRect(dialog, &window);
    const int room = (window.right - window.left) - 4 * GetSystemMetrics(SM_CXFRAME);
    if (caption.cx > room) {
        misfits += "the caption needs " + std::to_string(caption.cx) + " pixels, has " +
                   std::to_string(room);
    }
    ReleaseDC(dialog, dc);
    DestroyWindow(dialog);
    return misfits;
}

TEST(TextResources, EveryLanguageFitsTheDialogs) {
    for (const texts::Language& language : texts::AllLanguages()) {
        const texts::TextSet set = texts::BuiltInTexts(language);
        EXPECT_EQ(Misfits(set, IDD_PROGRESS), "") << language.tag;
        EXPECT_EQ(Misfits(set, IDD_PASSWORD), "") << language.tag;
    }
    // The measure tells: a sentence half as long again as the longest, and a
    // longer button text, do not fit.
    texts::TextSet longer = texts::BuiltInTexts(*texts::FindLanguage("fr"));
    texts::ReplaceText(&longer, texts::TextKey::ProgressText,
                       longer.Text(texts::TextKey::ProgressText) +
                           " et lancera ensuite le programme d'installation");
    EXPECT_NE(Misfits(longer, IDD_PROGRESS).find("control 200"), std::string::npos)
        << Misfits(longer, IDD_PROGRESS);
    texts::ReplaceText(&longer, texts::TextKey::PasswordOk, "Confirmer le mot de passe");
    EXPECT_NE(Misfits(longer, IDD_PASSWORD).find("control 1 "), std::string::npos);
}

// The stub's loader, on this program's own (Dutch) resources.
TEST(TextResources, TheLoaderReadsALanguagesStringsAsLoadStringDoes) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    for (UINT id = IDS_CAPTION; id <= IDS_DECOMPRESS_FAILED; ++id) {
        char expected[128], chosen[128], fallback[128], none[128];
        const int n = LoadStringA(self, id, expected, sizeof(expected));
        EXPECT_EQ(LoadStubString(self, kDutch, id, chosen, sizeof(chosen)), n) << id;
        EXPECT_STREQ(chosen, expected);
        // A language the module lacks, and no language: as Windows finds it.
        EXPECT_EQ(LoadStubString(self, 0x0407, id, fallback, sizeof(fallback)), n) << id;
        EXPECT_STREQ(fallback, expected);
        EXPECT_EQ(LoadStubString(self, 0, id, none, sizeof(none)), n) << id;
        EXPECT_STREQ(none, expected);
    }
    // Cut to the buffer with its terminator, as LoadStringA cuts.
    char small[10];
    EXPECT_EQ(LoadStubString(self, kDutch, IDS_CAPTION, small, sizeof(small)), 9);
    EXPECT_STREQ(small, "Korvane s");
    // A string the table does not have.
    char missing[16] = "junk";
    EXPECT_EQ(LoadStubString(self, kDutch, 12, missing, sizeof(missing)), 0);
    EXPECT_STREQ(missing, "");

    EXPECT_NE(FindStubDialog(self, kDutch, IDD_PASSWORD), nullptr);
    EXPECT_EQ(FindStubDialog(self, 0, IDD_PASSWORD), nullptr);
    EXPECT_EQ(FindStubDialog(self, 0x0407, IDD_PASSWORD), nullptr);
    // This program lists no languages.
    EXPECT_EQ(ChooseTextLanguage(self), 0);
}

}  // namespace
}  // namespace sfx::test
