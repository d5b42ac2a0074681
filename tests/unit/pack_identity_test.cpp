// The installer's identity: icon, version information and execution level
// written into the stub's resources, and read back by list and verify.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "format/le32.h"
#include "pack/identity.h"
#include "pack/listing.h"
#include "pack/manifest_level.h"
#include "pack/packer.h"
#include "pack/pe_image.h"
#include "pack/pe_resource.h"
#include "pack/resource_tree.h"
#include "pack/verify.h"
#include "support/icon_files.h"
#include "support/test_support.h"

namespace sfx::pack {
namespace {

using sfx::test::MakeIcoFile;
using sfx::test::ReadBytes;
using sfx::test::StandardTestIcon;
using sfx::test::ScratchDir;
using sfx::test::WriteBytes;
using sfx::test::WriteText;

// A multiple of the 0x1000 section alignment set below. A resource section that outgrows the room
// in front of it pushes the relocations to a higher multiple.
constexpr uint32_t kRelocRva = 0x2000;
// Kept as a constant so that a test can compare the bytes after the move. A relocation block names
// the pages it patches, not its own address, so moving the section must leave it unchanged.
const uint8_t kRelocBytes[12] = {0x00, 0x10, 0, 0, 12, 0, 0, 0, 0x10, 0xA0, 0x20, 0xA0};

// The fake stub laid out as a linker lays out the real one: section and file
// alignment, and a relocation section behind the resources.
std::vector<uint8_t> MakeAlignedStub() {
    // The base image supplies the headers and the resource section; the steps below add a second
    // section by writing header fields at fixed offsets. They hold only while MakeFakeStub keeps
    // its COFF header at 0x44 and a 240-byte optional header.
    std::vector<uint8_t> image = sfx::test::MakeFakeStub();
    // The optional header follows the 20-byte COFF header: 0x44 + 20 = 0x58. In PE32+ the data
    // directories begin 112 bytes into it and take 8 bytes each.
    const size_t opt = 0x44 + 20;
    WriteLE16(image.data() + 0x44 + 2, 2);        // two sections
    WriteLE32(image.data() + opt + 32, 0x1000);   // SectionAlignment
    WriteLE32(image.data() + opt + 36, 0x200);    // FileAlignment
    // The 12 relocation bytes at 0x2000 take one whole page in memory, so the image ends at 0x2000
    // + 0x1000 = 0x3000.
    WriteLE32(image.data() + opt + 56, 0x3000);   // SizeOfImage
    WriteLE32(image.data() + opt + 60, 0x200);    // SizeOfHeaders
    WriteLE32(image.data() + opt + 8, 0x600);     // SizeOfInitializedData
    // Directory 5 is the base relocation table: its address comes first and its size 4 bytes
    // later.
    WriteLE32(image.data() + opt + 112 + 5 * 8, kRelocRva);
    WriteLE32(image.data() + opt + 112 + 5 * 8 + 4, sizeof(kRelocBytes));
    // Section headers follow the optional header and are 40 bytes each, so this is the second one.
    // The pointer goes into the vector's buffer and must not be used after the resize below, which
    // may reallocate it.
    uint8_t* reloc = image.data() + opt + 240 + 40;
    std::memcpy(reloc, ".reloc", 6);
    WriteLE32(reloc + 8, sizeof(kRelocBytes));
    WriteLE32(reloc + 12, kRelocRva);
    WriteLE32(reloc + 16, 0x200);
    // The section's data starts at the present end of the file, so this must be read before the
    // image grows.
    WriteLE32(reloc + 20, static_cast<uint32_t>(image.size()));
    WriteLE32(reloc + 36, 0x42000040);
    // Grows by the raw size written in the header above; what follows the 12 copied bytes stays
    // zero.
    image.resize(image.size() + 0x200, 0);
    std::memcpy(image.data() + image.size() - 0x200, kRelocBytes, sizeof(kRelocBytes));
    return image;
}

// The stub with resources added to its tree (such as a manifest).
std::vector<uint8_t> WithResources(std::vector<uint8_t> image, const std::vector<Resource>& added) {
    // Works on its own copy of the image: reads the existing resources, appends the new ones and
    // writes the whole tree again. Failures go through EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    PeLayout layout;
    size_t k = 0;
    std::string error;
    EXPECT_TRUE(ReadPeLayout(image, &layout, &error) && FindResourceSection(image, layout, &k, &error))
        << error;
    const PeSection& s = layout.sections[k];
    std::vector<Resource> resources;
    // Data entries in a resource tree hold image addresses, while directory offsets count from the
    // section's start. The parser therefore needs the section's address to turn a data entry back
    // into a position in these bytes.
    EXPECT_TRUE(ParseResourceTree(image.data() + s.rawOffset, s.virtualSize, s.virtualAddress,
                                  &resources, &error))
        << error;
    resources.insert(resources.end(), added.begin(), added.end());
    // The tree is written for the address the section already has; with another base its data
    // entries would point to the wrong place.
    EXPECT_TRUE(ReplaceResourceSection(&image, WriteResourceTree(resources, s.virtualAddress), &error))
        << error;
    return image;
}

Resource TextResource(uint16_t type, uint16_t name, const std::string& text) {
    Resource r;
    r.type = ResourceId::Number(type);
    r.name = ResourceId::Number(name);
    r.language = 1043;
    r.data.assign(text.begin(), text.end());
    return r;
}

// The run of spaces after the level matters to the test that sets the level and then sets it back:
// it compares whole images, so the spaces must return as they were.
const char kPaddedManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
    "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>\n"
    "<requestedExecutionLevel level=\"asInvoker\"            uiAccess=\"false\"/>\n"
    "</requestedPrivileges></security></trustInfo>\n"
    "</assembly>\n";

class IdentityTest : public ::testing::Test {
protected:
    // The title serves as product name when none is given, and the last part of the output path
    // becomes OriginalFilename, here setup.exe. A refused option fails the test but does not stop
    // it, so the caller still gets whatever was filled in.
    IdentitySettings Settings(const IdentityOptions& given, CodePage codePage = CodePage::Ascii) {
        IdentitySettings settings;
        std::string error;
        EXPECT_TRUE(ParseIdentityOptions(given, codePage, "Title", "/out/setup.exe", &settings,
                                         &error))
            << error;
        return settings;
    }

    // The icon has to be on disk before Settings runs, because parsing the options opens it. The
    // product version has three numbers, so the padded number and the text as given can be told
    // apart when read back.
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

TEST_F(IdentityTest, EmptySettingsLeaveTheStubAsItIs) {
    std::vector<uint8_t> image = MakeAlignedStub();
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&image, IdentitySettings(), &error)) << error;
    // Whole files are compared, so headers and padding count as well as the resources.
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
    // The comparison is by position, so it also fixes the order of the strings, alphabetical by
    // key. OriginalFilename was not among the options; it comes from the output path that Settings
    // passes.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"CompanyName", "Korvane B.V."},       {"FileDescription", "Korvane Demo Setup"},
        {"FileVersion", "1.2.3.4"},            {"LegalCopyright", "(c) 2026 Korvane"},
        {"OriginalFilename", "setup.exe"},     {"ProductName", "Korvane Demo"},
        {"ProductVersion", "5.6.7"}};
    EXPECT_EQ(info.strings, strings);
    // The count must hold before the loop indexes four entries. The last size is a case of its
    // own: an icon directory has one byte for the width and writes 256 as 0.
    ASSERT_EQ(info.icon.size(), 4u);
    const int sizes[] = {16, 32, 48, 256};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(info.icon[i].width, sizes[i]);
    EXPECT_EQ(info.executionLevel, "requireAdministrator");

    // The configuration block is still there, still the placeholder.
    ResourceLocation block;
    ASSERT_TRUE(FindConfigResource(image.data(), image.size(), &block, &error)) << error;
    // Checked before the loop, which would pass without looking at a byte if the block were empty.
    ASSERT_EQ(block.size, kConfigResourceSize);
    for (size_t i = 0; i < block.size; ++i) ASSERT_EQ(image[block.fileOffset + i], 0);

    // The relocations moved whole, and the headers describe the new layout.
    PeLayout layout;
    ASSERT_TRUE(ReadPeLayout(image, &layout, &error)) << error;
    ASSERT_EQ(layout.sections.size(), 2u);
    const PeSection& rsrc = layout.sections[0];
    const PeSection& reloc = layout.sections[1];
    // The raw size is rounded up to the file alignment, while the virtual size keeps the tree's
    // exact length.
    EXPECT_EQ(rsrc.rawSize % 0x200, 0u);
    EXPECT_GE(rsrc.rawSize, rsrc.virtualSize);
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    // Rounds the end of the resources up to the next page. With resources at 0x1000 and 0x1234
    // bytes long, for example, 0x2234 + 0xFFF = 0x3233, which gives 0x3000.
    EXPECT_EQ(reloc.virtualAddress, (rsrc.virtualAddress + rsrc.virtualSize + 0xFFF) / 0x1000 * 0x1000);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + reloc.rawOffset, image.begin() + reloc.rawOffset + 12),
              std::vector<uint8_t>(kRelocBytes, kRelocBytes + 12));
    uint32_t rva = 0, size = 0;
    DataDirectory(layout, kDirBaseReloc, &rva, &size);
    EXPECT_EQ(rva, reloc.virtualAddress);
    EXPECT_EQ(size, 12u);
    DataDirectory(layout, kDirResource, &rva, &size);
    EXPECT_EQ(size, rsrc.virtualSize);
    // SizeOfImage: the relocations still take one page, and they come last.
    EXPECT_EQ(ReadLE32u(image.data() + layout.optional + 56), reloc.virtualAddress + 0x1000);
    // SizeOfInitializedData counts raw sizes: 0x200 for the relocations plus the padded resource
    // section.
    EXPECT_EQ(ReadLE32u(image.data() + layout.optional + 8), 0x200 + rsrc.rawSize);
    // No bytes may trail the last section, since the payload is later placed at the image's end.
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
    // This would fail if a second run added icon images under new ids or let the section grow.
    EXPECT_EQ(first, second);
}

TEST_F(IdentityTest, TheManifestsLevelIsReplacedAndTheRestKept) {
    IdentityOptions o;
    o.elevation = "highest-available";
    // Kept aside unchanged as the reference for the comparison at the end.
    const std::vector<uint8_t> withManifest =
        WithResources(MakeAlignedStub(), {TextResource(kRtManifest, 1, kPaddedManifest)});
    std::vector<uint8_t> image = withManifest;
    std::string error;
    ASSERT_TRUE(ApplyIdentity(&image, Settings(o), &error)) << error;
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.executionLevel, "highestAvailable");
    // Just the level was given, so neither an icon nor version information may appear.
    EXPECT_TRUE(info.icon.empty());
    EXPECT_FALSE(info.hasVersion);

    // Back to asInvoker: the manifest is the stub's own again.
    o.elevation = "as-invoker";
    // Starts from the image already raised to highestAvailable, not from the reference, so it
    // tests undoing an earlier change.
    ASSERT_TRUE(ApplyIdentity(&image, Settings(o), &error)) << error;
    // The manifest is shorter again than with highestAvailable, so the section sizes in the
    // headers have to return too.
    EXPECT_EQ(image, withManifest);
}

TEST_F(IdentityTest, AStubWithoutManifestGetsOne) {
    IdentityOptions o;
    o.elevation = "require-administrator";
    std::vector<uint8_t> image = MakeAlignedStub();
    std::string error;
    // There is no manifest resource to edit here, so the level read back below must come from one
    // that ApplyIdentity adds.
    ASSERT_TRUE(ApplyIdentity(&image, Settings(o), &error)) << error;
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    EXPECT_EQ(info.executionLevel, "requireAdministrator");
}

TEST(ManifestLevelTest, SetsTheLevelInTheFormsAManifestTakes) {
    // The cases cover a plain attribute, a namespace prefix with single quotes and spaces around
    // the equals sign, an element without a level, a misleading attribute name, and a manifest
    // without the element. In the last case a whole trustInfo block goes in just before the
    // closing assembly tag, and the newline after that tag stays.
    const struct {
        const char* manifest;
        const char* expected;
    } cases[] = {
        {"<assembly><trustInfo><requestedExecutionLevel level=\"asInvoker\"/></trustInfo></assembly>",
         "<assembly><trustInfo><requestedExecutionLevel level=\"requireAdministrator\"/></trustInfo></assembly>"},
        {"<a:assembly><a:requestedExecutionLevel uiAccess='false' level = 'asInvoker'/></a:assembly>",
         "<a:assembly><a:requestedExecutionLevel uiAccess='false' level = 'requireAdministrator'/></a:assembly>"},
        {"<assembly><requestedExecutionLevel uiAccess=\"false\"/></assembly>",
         "<assembly><requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/></assembly>"},
        // A "level" that belongs to another attribute's name is not it.
        {"<assembly><requestedExecutionLevel xlevel=\"1\" level=\"asInvoker\"/></assembly>",
         "<assembly><requestedExecutionLevel xlevel=\"1\" level=\"requireAdministrator\"/></assembly>"},
        {"<assembly><dependency/></assembly>\n",
         "<assembly><dependency/><trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security>"
         "<requestedPrivileges><requestedExecutionLevel level=\"requireAdministrator\" "
         "uiAccess=\"false\"/></requestedPrivileges></security></trustInfo></assembly>\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        std::string error;
        ASSERT_TRUE(SetExecutionLevel(c.manifest, ExecutionLevel::RequireAdministrator, &out, &error))
            << c.manifest << ": " << error;
        EXPECT_EQ(out, c.expected);
        // Reading must accept the same forms as writing, including the single quotes and the
        // prefix.
        EXPECT_EQ(ReadExecutionLevel(out), "requireAdministrator");
    }
    std::string out;
    std::string error;
    // Text without an assembly element has no place to put the level, so it is refused rather than
    // replaced by a default manifest.
    EXPECT_FALSE(SetExecutionLevel("not xml", ExecutionLevel::AsInvoker, &out, &error));
    EXPECT_EQ(ReadExecutionLevel(DefaultManifest(ExecutionLevel::HighestAvailable)),
              "highestAvailable");
}

TEST_F(IdentityTest, BadInputsAreRefusedWithTheirReason) {
    WriteText(tmp_ / "text.ico", "this is no icon at all");
    std::vector<uint8_t> shortDirectory = MakeIcoFile({{16, false, 0}});
    // One image needs a 6-byte header and a 16-byte entry, 22 bytes in all, so 20 cuts the only
    // entry short.
    shortDirectory.resize(20);
    WriteBytes(tmp_ / "short.ico", shortDirectory);
    std::vector<uint8_t> wrongSize = MakeIcoFile({{32, false, 0}});
    // An entry begins with its width and height, and the first entry sits right behind the 6-byte
    // header. The image's own header still says 32.
    wrongSize[6] = 48;  // the directory says 48 pixels
    wrongSize[7] = 48;
    WriteBytes(tmp_ / "size.ico", wrongSize);
    std::vector<uint8_t> notAnImage = MakeIcoFile({{16, false, 0}});
    // The image data starts at 6 + 16 = 22. Overwriting its first 40 bytes removes the header by
    // which a bitmap is recognised and leaves the directory intact.
    std::fill(notAnImage.begin() + 22, notAnImage.begin() + 62, 0x41);
    WriteBytes(tmp_ / "garbage.ico", notAnImage);
    const std::string tooLong(kMaxVersionTextLength + 1, 'x');

    using O = IdentityOptions;
    const struct {
        // A pointer to member lets one loop set a different field in each case.
        std::string O::*option;  // the one option given
        std::string value;
        CodePage codePage;
        const char* message;
    } cases[] = {
        {&O::icon, tmp_ / "text.ico", CodePage::Ascii,
         "is not a usable .ico file: it does not begin as an icon file"},
        {&O::icon, tmp_ / "short.ico", CodePage::Ascii, "its directory of 1 images is cut short"},
        {&O::icon, tmp_ / "size.ico", CodePage::Ascii,
         "image 1 is 32x32 pixels, but the directory says 48x48"},
        {&O::icon, tmp_ / "garbage.ico", CodePage::Ascii, "image 1: an image is neither PNG nor BMP"},
        {&O::icon, tmp_ / "missing.ico", CodePage::Ascii, "cannot open"},
        {&O::fileVersion, "1.2", CodePage::Ascii,
         "--file-version 1.2 is not a version: it must be three or four numbers joined by dots"},
        {&O::fileVersion, "1.2.3.4.5", CodePage::Ascii, "--file-version 1.2.3.4.5 is not a version"},
        {&O::productVersion, "v1.0.0", CodePage::Ascii, "--product-version v1.0.0 is not a version"},
        {&O::productVersion, "1.70000.0", CodePage::Ascii, "each of its numbers must be 0 to 65535"},
        {&O::company, tooLong, CodePage::Ascii,
         "--company is 257 characters long; a version text holds at most 256"},
        {&O::description, "Caf\xc3\xa9", CodePage::Ascii,
         "--description holds the character U+00E9"},
        {&O::copyright, "\xce\xa9 2026", CodePage::Windows1252,
         "--copyright holds the character U+03A9"},
        {&O::elevation, "admin", CodePage::Ascii,
         "--elevation takes as-invoker, highest-available or require-administrator, not admin"},
    };
    for (const auto& c : cases) {
        IdentitySettings settings;
        std::string error;
        IdentityOptions given;
        // The other options stay at their defaults, so the refusal must come from this one.
        given.*c.option = c.value;
        EXPECT_FALSE(ParseIdentityOptions(given, c.codePage, "", "out.exe", &settings, &error))
            << c.message;
        // The table holds fragments, so the message may carry more around them, such as the path
        // of the icon.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(IdentityTest, TextsAreStoredInTheCodePageAndDefaultsComeFromTitleAndOutput) {
    IdentityOptions o;
    o.copyright = "\xc2\xa9 2026 Caf\xc3\xa9";  // (c) and e-acute: both in 1252
    IdentitySettings settings;
    std::string error;
    // The output path uses a backslash, which must count as a separator on other systems too: the
    // name stored is setup-1.0.exe, without the folder.
    ASSERT_TRUE(ParseIdentityOptions(o, CodePage::Windows1252, "Mijn product",
                                     "dist\\setup-1.0.exe", &settings, &error))
        << error;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LegalCopyright", "\xa9 2026 Caf\xe9"},
        {"OriginalFilename", "setup-1.0.exe"},
        {"ProductName", "Mijn product"}};
    // The UTF-8 pair C2 A9 has become the single byte A9, and C3 A9 has become E9. The ASCII cases
    // above refuse that same e-acute.
    EXPECT_EQ(settings.strings, expected);

    std::vector<uint8_t> image = MakeAlignedStub();
    ASSERT_TRUE(ApplyIdentity(&image, settings, &error)) << error;
    IdentityInfo info;
    ASSERT_TRUE(ReadIdentity(image, &info, &error)) << error;
    ASSERT_EQ(info.strings.size(), 3u);
    // Reading converts back from the code page, so the text equals the UTF-8 that was given.
    EXPECT_EQ(info.strings[0].second, o.copyright);
    // Strings alone still create version information, and its numbers are zero when no version was
    // given.
    EXPECT_EQ(info.fileVersion, "0.0.0.0");

    // Without any version option there is no version information.
    ASSERT_TRUE(ParseIdentityOptions(IdentityOptions(), CodePage::Ascii, "Title", "out.exe",
                                     &settings, &error));
    // The settings still held the three strings of the first call, so parsing must also clear old
    // values. A title alone does not count as a version option.
    EXPECT_TRUE(settings.empty());
}

TEST(ResourceTreeTest, RefusesTreesWindowsCouldNotWalk) {
    std::vector<Resource> resources = {
        [] {
            Resource r;
            r.type = ResourceId::Number(16);
            r.name = ResourceId::Number(1);
            r.data = {1, 2, 3};
            return r;
        }(),
        [] {
            Resource r;
            r.type = ResourceId::Number(3);
            r.name.isName = true;
            r.name.name = u"NAMED";
            r.data = {4};
            return r;
        }()};
    // Type 16 was given before type 3, so the order checked below is the writer's work. Windows
    // searches these entries by order, which is why it matters.
    const std::vector<uint8_t> good = WriteResourceTree(resources, 0x5000);
    std::vector<Resource> read;
    std::string error;
    ASSERT_TRUE(ParseResourceTree(good.data(), good.size(), 0x5000, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].type.number, 3);  // sorted
    EXPECT_EQ(read[0].name.name, u"NAMED");
    EXPECT_EQ(read[1].data, (std::vector<uint8_t>{1, 2, 3}));

    // Each case overwrites four bytes in the root directory. Its header is 16 bytes, with the
    // count of named entries at 12 and of numbered ones at 14; the first entry has its id at 16
    // and its offset at 20. The high bit of the offset marks a subdirectory. The value at 12
    // leaves no named entries and claims 0xFFFF numbered ones.
    const struct {
        size_t at;
        uint32_t value;
        const char* message;
    } faults[] = {
        {16, 16, "not in ascending order"},                   // root ids 16, 16
        {20, 0x80000000u | 0xFFFF0, "lies outside the resource section"},
        {20, 0x40, "holds data where a subdirectory belongs"},
        {12, 0xFFFF0000u, "entries run past the resource section"},
    };
    for (const auto& f : faults) {
        // A fresh copy for each case, so that the faults do not add up.
        std::vector<uint8_t> bad = good;
        WriteLE32(bad.data() + f.at, f.value);
        EXPECT_FALSE(ParseResourceTree(bad.data(), bad.size(), 0x5000, &read, &error)) << f.message;
        EXPECT_NE(error.find(f.message), std::string::npos) << error;
    }
    // A data entry pointing outside the section.
    EXPECT_FALSE(ParseResourceTree(good.data(), good.size(), 0x6000, &read, &error));
    // The tree was written for 0x5000, so when read as if at 0x6000 its data addresses fall before
    // the section's start.
    EXPECT_NE(error.find("data lies outside"), std::string::npos) << error;
}

// Adds a stub and a source folder on disk to the shared fixture, for tests that run the packer on
// real files.
class PackIdentityTest : public IdentityTest {
protected:
    void SetUp() override {
        stub_ = tmp_ / "stub.exe";
        WriteBytes(stub_, MakeAlignedStub());
        src_ = tmp_ / "src";
        WriteBytes(src_ + "/setup.exe", sfx::test::RandomContent(3000, 1));
        WriteBytes(src_ + "/readme.txt", sfx::test::TextContent(90000, 2));
    }

    PackOptions Options(unsigned threads) {
        PackOptions options;
        options.settings.setupCommand = "setup.exe";
        options.identity = Settings(AllOptions());
        // With a fixed time the files' own times do not enter the output, which the byte
        // comparisons between separate runs depend on. The thread count is a parameter because it
        // must not change the result.
        options.fixedTime = true;
        options.dosDate = 0x5A21;
        options.threads = threads;
        return options;
    }

    std::string stub_, src_;
};

TEST_F(PackIdentityTest, PackedInstallersAreReproducibleListedAndVerified) {
    std::string error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(2), tmp_ / "a.exe", &error)) << error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(2), tmp_ / "b.exe", &error)) << error;
    // One thread instead of two: the output must not depend on how the work is divided.
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(1), tmp_ / "c.exe", &error)) << error;
    const std::vector<uint8_t> a = ReadBytes(tmp_ / "a.exe");
    EXPECT_EQ(a, ReadBytes(tmp_ / "b.exe"));
    EXPECT_EQ(a, ReadBytes(tmp_ / "c.exe"));

    // The payload starts where the rewritten stub ends.
    std::vector<uint8_t> stub = MakeAlignedStub();
    // Repeats the identity step by itself to learn the size of the rewritten stub, which differs
    // from that of the stub on disk.
    ASSERT_TRUE(ApplyIdentity(&stub, Options(1).identity, &error)) << error;
    ResourceLocation where;
    ASSERT_TRUE(FindConfigResource(a.data(), a.size(), &where, &error)) << error;
    ConfigBlock block;
    DecodeConfigBlock(a.data() + where.fileOffset, &block);
    EXPECT_EQ(block.PayloadOffset, static_cast<int32_t>(stub.size()));

    VerifyReport report;
    EXPECT_TRUE(VerifyInstaller(tmp_ / "a.exe", &report)) << report.fault;

    const std::string listed = tmp_ / "list.txt";
    {
        std::FILE* out = std::fopen(listed.c_str(), "w");
        ASSERT_NE(out, nullptr);
        // EXPECT rather than ASSERT, so that a failure still reaches the fclose. The file must be
        // closed before it is read back, or buffered text could be missing.
        EXPECT_TRUE(ListInstaller(tmp_ / "a.exe", out, &error)) << error;
        std::fclose(out);
    }
    const std::vector<uint8_t> bytes = ReadBytes(listed);
    const std::string text(bytes.begin(), bytes.end());
    // The spaces are part of the search text, so the column layout of the listing is tested as
    // well.
    for (const char* line : {"file version    1.2.3.4", "product version 5.6.7.0",
                             "  FileDescription   Korvane Demo Setup",
                             "  OriginalFilename  setup.exe",
                             "icon            16x16 (32 bit), 32x32 (32 bit), 48x48 (32 bit), "
                             "256x256 (32 bit)",
                             "execution level requireAdministrator"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(PackIdentityTest, VerifyRefusesABadlyFormedResourceTree) {
    std::string error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(1), tmp_ / "a.exe", &error)) << error;
    std::vector<uint8_t> bytes = ReadBytes(tmp_ / "a.exe");
    // The root's entry of the version type (16) points past the section;
    // the configuration block (type 1024) is still found.
    PeLayout layout;
    ASSERT_TRUE(ReadPeLayout(bytes, &layout, &error)) << error;
    const size_t root = layout.sections[0].rawOffset;
    // The count of numbered entries. The loop starts right behind the 16-byte header, which fits a
    // root without named entries, as those would come first.
    const size_t count = ReadLE16(bytes.data() + root + 14);
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        if (ReadLE32u(bytes.data() + root + 16 + 8 * i) == kRtVersion) {
            // The high bit keeps the entry a subdirectory, so the fault reported is its position
            // and not its kind.
            WriteLE32(bytes.data() + root + 16 + 8 * i + 4, 0x80000000u | 0xFFFFF0u);
            found = true;
        }
    }
    // Without this check a missing version entry would leave the file unchanged, and the refusal
    // below would be tested on nothing.
    ASSERT_TRUE(found);
    WriteBytes(tmp_ / "bad.exe", bytes);
    VerifyReport report;
    EXPECT_FALSE(VerifyInstaller(tmp_ / "bad.exe", &report));
    EXPECT_EQ(report.fault,
              "the stub part: its resource tree is not well formed: a resource directory lies "
              "outside the resource section");
}

TEST_F(PackIdentityTest, ASignedStubIsRefused) {
    std::vector<uint8_t> image = MakeAlignedStub();
    // Directory 4 locates the signature, by file offset and size. A signature covers the file's
    // bytes, so rewriting the resources would invalidate it; the stub is refused instead.
    WriteLE32(image.data() + 0x44 + 20 + 112 + 4 * 8, 0x800);
    WriteLE32(image.data() + 0x44 + 20 + 112 + 4 * 8 + 4, 8);
    std::string error;
    EXPECT_FALSE(ApplyIdentity(&image, Settings(AllOptions()), &error));
    EXPECT_EQ(error, "the stub is signed; sign the installer after packing instead");
}

#ifndef _WIN32
// A tool's exit status, its output kept in a file beside it.
int RunTool(const std::string& command, const std::string& log) {
    // The parentheses make the redirection cover a command joined with &&, not just its last part.
    // The callers compare the result with 0 only. Single quotes surround the log's path, so it
    // must not contain one.
    return std::system(("(" + command + ") >'" + log + "' 2>&1").c_str());
}

TEST_F(PackIdentityTest, TheInstallerCanBeSignedAndTheSignatureVerifies) {
    // The tools are optional: without them the test is skipped, not failed.
    if (RunTool("command -v osslsigncode && command -v openssl", tmp_ / "which.txt") != 0) {
        GTEST_SKIP() << "osslsigncode or openssl is not installed";
    }
    std::string error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(1), tmp_ / "a.exe", &error)) << error;
    // A throwaway self-signed certificate, trusted as its own authority.
    ASSERT_EQ(RunTool("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=sfxpack test' "
                      "-keyout '" + tmp_ / "key.pem" + "' -out '" + tmp_ / "cert.pem" + "'",
                      tmp_ / "openssl.txt"),
              0);
    // The slash binds tighter than the plus, so each path is joined before it goes into the
    // command. Signing writes a new file and leaves a.exe as packed.
    ASSERT_EQ(RunTool("osslsigncode sign -certs '" + tmp_ / "cert.pem" + "' -key '" +
                          tmp_ / "key.pem" + "' -in '" + tmp_ / "a.exe" + "' -out '" +
                          tmp_ / "signed.exe" + "'",
                      tmp_ / "sign.txt"),
              0);
    EXPECT_EQ(RunTool("osslsigncode verify -CAfile '" + tmp_ / "cert.pem" + "' -in '" +
                          tmp_ / "signed.exe" + "'",
                      tmp_ / "verify.txt"),
              0);
    // The tool's own verdict is checked besides its exit status.
    const std::vector<uint8_t> log = ReadBytes(tmp_ / "verify.txt");
    EXPECT_NE(std::string(log.begin(), log.end()).find("Signature verification: ok"),
              std::string::npos);
    VerifyReport report;
    // Signing changes header fields and appends the signature at the end of the file, and
    // verification has to accept both.
    EXPECT_TRUE(VerifyInstaller(tmp_ / "signed.exe", &report)) << report.fault;
}
#endif

}  // namespace
}  // namespace sfx::pack
