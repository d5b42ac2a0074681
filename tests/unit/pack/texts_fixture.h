// A stub that carries texts as the real one does: the aligned fake stub
// with the Dutch progress and password dialogs and the Dutch string table.
#pragma once

#include "texts/dialog_template.h"
#include "texts/text_resources.h"
#include "unit/pack/identity_fixture.h"

namespace sfx::pack {

// A dialog with the sentence control, and the OK button when withOk.
inline std::vector<uint8_t> FixtureDialog(bool withOk) {
    texts::DialogTemplate d;
    d.caption = u"Korvane self-extracting exe";
    texts::DialogItem sentence;
    sentence.id = texts::kDialogSentenceId;
    sentence.text.kind = texts::NameOrNumber::Kind::Text;
    sentence.text.text = u"Een momentje a.u.b.";
    d.items.push_back(sentence);
    if (withOk) {
        texts::DialogItem ok = sentence;
        ok.id = texts::kPasswordOkId;
        ok.text.text = u"OK";
        d.items.push_back(ok);
    }
    return texts::WriteDialogTemplate(d);
}

inline std::vector<uint8_t> MakeStubWithTexts() {
    std::vector<texts::TextResource> built;
    std::string error;
    EXPECT_TRUE(texts::BuildTextResources(FixtureDialog(false), FixtureDialog(true),
                                          {texts::BuiltInTexts(texts::StubLanguage())}, false,
                                          &built, &error))
        << error;
    std::vector<Resource> added;
    for (const texts::TextResource& t : built) {
        Resource r;
        r.type = ResourceId::Number(t.type);
        r.name = ResourceId::Number(t.id);
        r.language = t.language;
        r.data = t.data;
        added.push_back(r);
    }
    return WithResources(MakeAlignedStub(), added);
}

}  // namespace sfx::pack
