// The installer's identity: icon, version information and execution level
// written into the stub's resources, and read back.
#include "unit/pack/identity_fixture.h"

namespace sfx::pack {
namespace {

// ApplyIdentity edits the image in place, so success alone does not show that nothing was written.
// The result is compared with a second stub, which relies on MakeAlignedStub giving the same bytes
// at each call.
TEST_F(IdentityTest, EmptySettingsLeaveTheStubAsItIs) {
    std::vector<uint8_t> image = MakeAlignedStub();
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&image, IdentitySettings(), &error)) << error;
    EXPECT_EQ(image, MakeAlignedStub());
}

TEST_F(IdentityTest, WritesAndReadsBackIconVersionAndLevelAndKeepsTheImageSound) {
    std::vector<uint8_t> image = MakeAlignedStub();
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&image, Settings(AllOptions()), &error)) << error;

    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.fileVersion, "1.2.3.4");
    EXPECT_EQ(info.productVersion, "5.6.7.0");
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"CompanyName", "Korvane B.V."},       {"FileDescription", "Korvane Demo Setup"},
        {"FileVersion", "1.2.3.4"},            {"LegalCopyright", "(c) 2026 Korvane"},
        {"OriginalFilename", "setup.exe"},     {"ProductName", "Korvane Demo"},
        {"ProductVersion", "5.6.7"}};
    // Vectors compare by position, so the strings must also come back in this order, alphabetical
    // by key.
    EXPECT_EQ(info.strings, strings);
    ASSERT_EQ(info.icon.size(), 4u);
    // An icon directory keeps a width in one byte and writes 256 as 0, so the last size also
    // checks that the reader turns 0 back into 256.
    const int sizes[] = {16, 32, 48, 256};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(info.icon[i].width, sizes[i]);
    EXPECT_EQ(info.executionLevel, "requireAdministrator");

    // The configuration block is still there, still the placeholder.
    ResourceLocation block;
    // Rewriting the resources may move the block, so it is looked up again in the finished image.
    ASSERT_TRUE(FindConfigResource(image.data(), image.size(), &block, &error)) << error;
    ASSERT_EQ(block.size, kConfigResourceSize);
    for (size_t i = 0; i < block.size; ++i) ASSERT_EQ(image[block.fileOffset + i], 0);

    // The relocations moved whole, and the headers describe the new layout.
    PeLayout layout;
    ASSERT_TRUE(ReadPeLayout(image, &layout, &error)) << error;
    ASSERT_EQ(layout.sections.size(), 2u);
    const PeSection& rsrc = layout.sections[0];
    const PeSection& reloc = layout.sections[1];
    EXPECT_EQ(rsrc.rawSize % 0x200, 0u);
    EXPECT_GE(rsrc.rawSize, rsrc.virtualSize);
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    // The relocations start at the first multiple of 0x1000 at or after the end of the resource
    // section. With a start of 0x1000 and a size of 0x1234 the sum 0x3233 is cut to 0x3000; an end
    // already at 0x2000 stays there.
    EXPECT_EQ(reloc.virtualAddress, (rsrc.virtualAddress + rsrc.virtualSize + 0xFFF) / 0x1000 * 0x1000);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + reloc.rawOffset, image.begin() + reloc.rawOffset + 12),
              std::vector<uint8_t>(kRelocBytes, kRelocBytes + 12));
    uint32_t rva = 0, size = 0;
    DataDirectory(layout, kDirBaseReloc, &rva, &size);
    EXPECT_EQ(rva, reloc.virtualAddress);
    EXPECT_EQ(size, 12u);
    DataDirectory(layout, kDirResource, &rva, &size);
    EXPECT_EQ(size, rsrc.virtualSize);
    // Offset 56 of the optional header is SizeOfImage. The 12 bytes of relocations take one page,
    // so the image ends 0x1000 after their start.
    EXPECT_EQ(ReadLE32u(image.data() + layout.optional + 56), reloc.virtualAddress + 0x1000);
    // Offset 8 is SizeOfInitializedData, the raw sizes of both sections together; 0x200 is the
    // share of the relocations.
    EXPECT_EQ(ReadLE32u(image.data() + layout.optional + 8), 0x200 + rsrc.rawSize);
    EXPECT_EQ(image.size(), reloc.rawOffset + reloc.rawSize);
}

TEST_F(IdentityTest, SameSettingsGiveTheSameBytesAndAReplacedIconLeavesNoOldImages) {
    const IdentitySettings settings = Settings(AllOptions());
    std::vector<uint8_t> first = MakeAlignedStub();
    std::vector<uint8_t> second = MakeAlignedStub();
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&first, settings, &error)) << error;
    ASSERT_TRUE(ApplyIdentity(&second, settings, &error)) << error;
    EXPECT_EQ(first, second);

    // Once more over the result: the first group and its images are
    // replaced, not added to.
    ASSERT_TRUE(ApplyIdentity(&second, settings, &error)) << error;
    // Icon images kept from the earlier run would make the resources larger, so equality shows
    // that they were replaced.
    EXPECT_EQ(first, second);
}

TEST_F(IdentityTest, TheManifestsLevelIsReplacedAndTheRestKept) {
    IdentityOptions o;
    o.elevation = "highest-available";
    const std::vector<uint8_t> withManifest =
        WithResources(MakeAlignedStub(), {TextResource(kRtManifest, 1, kPaddedManifest)});
    std::vector<uint8_t> image = withManifest;
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&image, Settings(o), &error)) << error;
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.executionLevel, "highestAvailable");
    EXPECT_TRUE(info.icon.empty());
    EXPECT_FALSE(info.hasVersion);

    // Back to asInvoker: the manifest is the stub's own again.
    o.elevation = "as-invoker";
    // This run starts from the image already set to highestAvailable, not from the baseline.
    // Equality then needs the rest of the manifest and the section's size and layout to be as they
    // were.
    ASSERT_TRUE(ApplyIdentity(&image, Settings(o), &error)) << error;
    EXPECT_EQ(image, withManifest);
}

TEST_F(IdentityTest, AStubWithoutManifestGetsOne) {
    IdentityOptions o;
    o.elevation = "require-administrator";
    std::vector<uint8_t> image = MakeAlignedStub();
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&image, Settings(o), &error)) << error;
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.executionLevel, "requireAdministrator");
}

// The names' code page goes in as a resource of type 1024 named CODEPAGE,
// language neutral, 4 bytes; written again it replaces the one there.
TEST_F(IdentityTest, TheNamesCodePageIsOneResourceOfFourBytes) {
    Resource expected;
    expected.type = ResourceId::Number(1024);
    expected.name.isName = true;
    expected.name.name = u"CODEPAGE";
    expected.language = 0;
    // The code page is stored as a little-endian 32-bit number: 1252 is 0x04E4, which gives E4 04
    // 00 00.
    expected.data = {0xE4, 0x04, 0x00, 0x00};
    IdentitySettings settings;
    settings.nameCodePage = 1252;
    // A code page alone has to count as a setting, since empty settings leave the stub unchanged.
    EXPECT_FALSE(settings.empty());
    std::vector<uint8_t> image = MakeAlignedStub();
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&image, settings, &error)) << error;
    EXPECT_EQ(image, WithResources(MakeAlignedStub(), {expected}));
    ASSERT_TRUE(ApplyIdentity(&image, settings, &error)) << error;
    EXPECT_EQ(image, WithResources(MakeAlignedStub(), {expected}));
}

}  // namespace
}  // namespace sfx::pack
