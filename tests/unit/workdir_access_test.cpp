// The working directory's access list, read back from its bytes as SDDL, and
// the choice of its first base. Portable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "workarea/workdir_access.h"

namespace sfx {
namespace {

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters. The top
// byte is cast first because it would otherwise be shifted as a signed int: FF 01 1F 00 reads as
// 0x001F01FF.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The SDDL alias of a SID, or its S-1-... form for the ones not aliased here.
std::string SidText(const uint8_t* sid, size_t size) {
    // The size test comes first so that sid[1], the count of sub-authorities, can be read. A SID
    // takes 8 bytes plus 4 for each of them: S-1-5-32-544 has two and needs 16.
    if (size < 8 || size < 8u + 4u * sid[1]) return "<short sid>";
    std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(sid[7]);
    for (int i = 0; i < sid[1]; ++i) text += "-" + std::to_string(Le32(sid + 8 + 4 * i));
    if (text == "S-1-5-18") return "SY";
    if (text == "S-1-5-32-544") return "BA";
    if (text == "S-1-3-4") return "OW";
    return text;
}

// A reader of the self-relative descriptor, as far as this one uses it.
std::string DescriptorAsSddl(const uint8_t* sd, size_t size) {
    std::string out;
    if (size < 20 || sd[0] != 1) return "<bad header>";
    const uint16_t control = Le16(sd + 2);
    if (!(control & 0x8000)) return "<not self-relative>";
    // Problems are written into the text instead of failing here, so any marker breaks the
    // comparison with the expected SDDL and shows where the bytes went wrong.
    if (Le32(sd + 4) || Le32(sd + 8) || Le32(sd + 12)) out += "<owner, group or sacl>";
    if (!(control & 0x0004)) return out + "<no dacl>";
    out += "D:";
    if (control & 0x1000) out += "P";
    const uint32_t aclOffset = Le32(sd + 16);
    if (aclOffset + 8 > size) return out + "<acl outside>";
    const uint8_t* acl = sd + aclOffset;
    const uint16_t aclSize = Le16(acl + 2);
    // The list must end exactly where the descriptor does, so stray bytes behind it are caught as
    // well.
    if (acl[0] != 2 || aclOffset + aclSize != size) return out + "<acl size or revision>";
    size_t at = 8;
    for (int n = 0; n < Le16(acl + 4); ++n) {
        if (at + 8 > aclSize) return out + "<ace outside>";
        const uint8_t* ace = acl + at;
        const uint16_t aceSize = Le16(ace + 2);
        // An entry below 8 bytes has no room for its header and mask, and a size of zero would
        // keep the walk on the same entry.
        if (aceSize < 8 || at + aceSize > aclSize || aceSize % 4 != 0) return out + "<ace size>";
        out += "(";
        out += ace[0] == 0 ? "A" : "?";
        out += ";";
        if (ace[1] & 0x01) out += "OI";
        if (ace[1] & 0x02) out += "CI";
        if (ace[1] & ~0x03) out += "<flags>";
        out += ";";
        out += Le32(ace + 4) == 0x001F01FF ? "FA" : "<mask>";
        out += ";;;" + SidText(ace + 8, aceSize - 8u) + ")";
        if (8u + 8u + 4u * ace[9] != aceSize) out += "<sid size>";
        at += aceSize;
    }
    // The entry count has been used up here; bytes left over inside the list mean that the count
    // and the size disagree.
    if (at != aclSize) out += "<slack>";
    return out;
}

TEST(WorkDirAccess, DescriptorIsTheClosedList) {
    EXPECT_EQ(DescriptorAsSddl(kWorkDirDescriptor, kWorkDirDescriptorSize),
              "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)");
}

TEST(WorkDirAccess, FirstBaseTable) {
    struct Case {
        bool system;
        const char* systemTemp;
        const char* expected;
    };
    const char* temp = "C:\\Windows\\Temp\\";
    const Case cases[] = {
        {true, "C:\\Windows\\SystemTemp\\", "C:\\Windows\\SystemTemp\\"},
        {true, nullptr, temp},   // no GetTempPath2A on this system
        {true, "", temp},        // the call gave nothing
        {false, "C:\\Users\\a\\AppData\\Local\\Temp\\", temp},
        {false, nullptr, temp},
    };
    for (const Case& c : cases) {
        // The system temp directory counts only for the system case and only when it is neither
        // null nor empty. The message replaces a null pointer with text before streaming it.
        EXPECT_STREQ(FirstWorkDirBase(c.system, c.systemTemp, temp), c.expected)
            << c.system << " " << (c.systemTemp ? c.systemTemp : "null");
    }
}

}  // namespace
}  // namespace sfx
