// The identity tests' fixture: a stub laid out as the linker lays out the
// real one, resources added to it, and the identity options turned into
// settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "format/le32.h"
#include "pack/cli/identity_options.h"
#include "pack/installer/identity.h"
#include "pack/read/listing.h"
#include "pack/pe/manifest_level.h"
#include "pack/write/packer.h"
#include "pack/pe/pe_image.h"
#include "pack/pe/pe_resource.h"
#include "pack/pe/resource_tree.h"
#include "pack/read/verify.h"
#include "support/icon_files.h"
#include "support/test_support.h"

namespace sfx::pack {

using sfx::test::MakeIcoFile;
using sfx::test::ReadBytes;
using sfx::test::StandardTestIcon;
using sfx::test::ScratchDir;
using sfx::test::WriteBytes;
using sfx::test::WriteText;

// One SectionAlignment below the end of the image: 0x2000 + 0x1000 is the SizeOfImage that
// MakeAlignedStub writes.
inline constexpr uint32_t kRelocRva = 0x2000;
inline const uint8_t kRelocBytes[12] = {0x00, 0x10, 0, 0, 12, 0, 0, 0, 0x10, 0xA0, 0x20, 0xA0};

// The fake stub laid out as a linker lays out the real one: section and file
// alignment, and a relocation section behind the resources.
inline std::vector<uint8_t> MakeAlignedStub() {
    std::vector<uint8_t> image = sfx::test::MakeFakeStub();
    // The 20-byte COFF header starts at 0x44, so the optional header starts at 0x58. The offsets
    // added to opt are those of PE32+, whose data directories begin at 112.
    const size_t opt = 0x44 + 20;
    WriteLE16(image.data() + 0x44 + 2, 2);        // two sections
    WriteLE32(image.data() + opt + 32, 0x1000);   // SectionAlignment
    WriteLE32(image.data() + opt + 36, 0x200);    // FileAlignment
    WriteLE32(image.data() + opt + 56, 0x3000);   // SizeOfImage
    WriteLE32(image.data() + opt + 60, 0x200);    // SizeOfHeaders
    WriteLE32(image.data() + opt + 8, 0x600);     // SizeOfInitializedData
    // Directory entry 5 is the base relocation table. Entries are 8 bytes, an RVA and then a size,
    // so this one is at 152 and 156.
    WriteLE32(image.data() + opt + 112 + 5 * 8, kRelocRva);
    WriteLE32(image.data() + opt + 112 + 5 * 8 + 4, sizeof(kRelocBytes));
    // Skips the optional header, 112 bytes plus 16 directories of 8, and the first section's
    // 40-byte header.
    uint8_t* reloc = image.data() + opt + 240 + 40;
    std::memcpy(reloc, ".reloc", 6);
    WriteLE32(reloc + 8, sizeof(kRelocBytes));
    WriteLE32(reloc + 12, kRelocRva);
    WriteLE32(reloc + 16, 0x200);
    // The section's data goes at the present end of the image, so the size must be read before the
    // resize. The resize may also move the buffer and leave reloc dangling, so the header writes
    // come first.
    WriteLE32(reloc + 20, static_cast<uint32_t>(image.size()));
    WriteLE32(reloc + 36, 0x42000040);
    image.resize(image.size() + 0x200, 0);
    std::memcpy(image.data() + image.size() - 0x200, kRelocBytes, sizeof(kRelocBytes));
    return image;
}

// The stub with resources added to its tree (such as a manifest).
inline std::vector<uint8_t> WithResources(std::vector<uint8_t> image, const std::vector<Resource>& added) {
    PeLayout layout;
    size_t k = 0;
    std::string error;
    // The && keeps FindResourceSection from running on a layout that was not filled in. EXPECT is
    // used because ASSERT only works in functions returning void.
    EXPECT_TRUE(ReadPeLayout(image, &layout, &error) && FindResourceSection(image, layout, &k, &error))
        << error;
    const PeSection& s = layout.sections[k];
    std::vector<Resource> resources;
    // Data entries in a resource tree hold RVAs, so the parser needs the section's address to find
    // their bytes. The tree is written back for the same address below.
    EXPECT_TRUE(ParseResourceTree(image.data() + s.rawOffset, s.virtualSize, s.virtualAddress,
                                  &resources, &error))
        << error;
    // Added resources go behind those already there; nothing here merges one that has the same
    // type, name and language.
    resources.insert(resources.end(), added.begin(), added.end());
    EXPECT_TRUE(ReplaceResourceSection(&image, WriteResourceTree(resources, s.virtualAddress), &error))
        << error;
    return image;
}

inline Resource TextResource(uint16_t type, uint16_t name, const std::string& text) {
    Resource r;
    r.type = ResourceId::Number(type);
    r.name = ResourceId::Number(name);
    r.language = 1043;
    // The bytes are stored as given, without a terminating zero.
    r.data.assign(text.begin(), text.end());
    return r;
}

// The 12 blanks after asInvoker are room for a longer level at the same manifest size:
// requireAdministrator is 11 characters longer, which still leaves one blank before uiAccess.
inline const char kPaddedManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
    "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>\n"
    "<requestedExecutionLevel level=\"asInvoker\"            uiAccess=\"false\"/>\n"
    "</requestedPrivileges></security></trustInfo>\n"
    "</assembly>\n";

// GoogleTest builds a new fixture object for each test, so files written to one test's tmp_ are
// not shared through it with another.
class IdentityTest : public ::testing::Test {
protected:
    // For options that must be accepted: a refusal fails the test with the parser's reason. Tests
    // of refused options call ParseIdentityOptions themselves.
    IdentitySettings Settings(const IdentityOptions& given) {
        IdentitySettings settings;
        std::string error;
        EXPECT_TRUE(ParseIdentityOptions(given, "Title", "/out/setup.exe", &settings, &error))
            << error;
        return settings;
    }

    // The icon file is written first because the options hold only its path, and
    // ParseIdentityOptions opens it. The two versions differ, so mixing them up would show, and
    // the product version leaves its fourth number to become zero.
    IdentityOptions AllOptions() {
        WriteBytes(tmp_ / "app.ico", MakeIcoFile(StandardTestIcon()));
        IdentityOptions o;
        o.icon = tmp_ / "app.ico";
        o.fileVersion = "1.2.3.4";
        o.productVersion = "5.6.7";
        o.company = "Korvane B.V.";
        o.description = "Korvane Demo Setup";
        o.copyright = "(c) 2026 Korvane";
        o.productName = "Korvane Demo";
        o.elevation = "require-administrator";
        return o;
    }

    ScratchDir tmp_;
};


}  // namespace sfx::pack
