/*
 * Runs the PE header and resource readers over a small fake executable held in memory. Each test
 * takes a new stub from MakeFakeStub, patches single fields at fixed offsets or cuts the file
 * short, and checks either the facts read or the reason given for a refusal. The offsets are tied
 * to the layout of that stub, so a change to MakeFakeStub has to be matched here. Several tests
 * pass only part of the file, to pin down how many bytes each reader needs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/le32.h"
#include "pack/pe/pe_image.h"
#include "pack/pe/pe_resource.h"
#include "support/test_support.h"

namespace sfx::pack {
namespace {

using test::MakeFakeStub;

// Where the fake stub keeps its parts.
constexpr size_t kCoff = 0x44;
// The COFF header takes 20 bytes, so the optional header starts at 0x44 + 0x14 = 0x58.
constexpr size_t kOptional = kCoff + 20;
// The resource section's data starts here, right where the headers end, so this is also the size
// of a copy that holds the headers alone.
constexpr size_t kRsrc = 0x200;
constexpr size_t kBlock = 0x280;  // the placeholder's data

TEST(PackPeResource, FindsThePlaceholderWhateverTheCaseOfItsName) {
    std::vector<uint8_t> stub = MakeFakeStub();
    // The name is UTF-16, so its letters lie two bytes apart, from offset 106 to 124. Setting bit
    // 0x20 in the low byte turns an ASCII capital into its small letter, as 0x4D (M) into 0x6D
    // (m).
    for (int i = 0; i < 10; ++i) stub[kRsrc + 106 + 2 * i] |= 0x20;  // "myresource"
    ResourceLocation location;
    std::string error;
    ASSERT_TRUE(FindConfigResource(stub.data(), stub.size(), &location, &error)) << error;
    EXPECT_EQ(location.fileOffset, kBlock);
    EXPECT_EQ(location.size, 422u);
}

// Each damage to the headers or the resource tree is refused with its own
// reason, and no offset leads outside the image.
TEST(PackPeResource, RefusesDamagedImages) {
    struct Case {
        const char* what;
        // Changes one field, or the length, of an otherwise good stub. The offsets follow the
        // PE32+ layout: the directory count is at 108 of the optional header and the resource
        // entry, index 2, at 112 + 2 * 8 = 128, so a count of 2 leaves it out. In the resource
        // tree, 0x7FFFFFF0 keeps the top bit clear, since a set bit would mark a subdirectory
        // instead of a data entry.
        std::function<void(std::vector<uint8_t>*)> damage;
        const char* expected;
    } cases[] = {
        {"no MZ", [](std::vector<uint8_t>* s) { (*s)[0] = 'X'; }, "no MZ header"},
        {"PE header beyond the end",
         [](std::vector<uint8_t>* s) { WriteLE32(s->data() + 0x3C, 0x10000); },
         "not a PE executable"},
        {"PE signature", [](std::vector<uint8_t>* s) { (*s)[0x41] = 'X'; }, "not a PE executable"},
        {"optional header of one byte",
         [](std::vector<uint8_t>* s) { WriteLE16(s->data() + kCoff + 16, 1); },
         "truncated PE optional header"},
        {"unknown magic", [](std::vector<uint8_t>* s) { WriteLE16(s->data() + kOptional, 0x10C); },
         "unknown PE optional header"},
        {"two data directories",
         [](std::vector<uint8_t>* s) { WriteLE32(s->data() + kOptional + 108, 2); },
         "no resources"},
        {"resource RVA zero",
         [](std::vector<uint8_t>* s) { WriteLE32(s->data() + kOptional + 128, 0); },
         "no resources"},
        {"section table beyond the end",
         [](std::vector<uint8_t>* s) { WriteLE16(s->data() + kCoff + 2, 0x100); },
         "truncated PE section table"},
        {"other resource type",
         [](std::vector<uint8_t>* s) { WriteLE32(s->data() + kRsrc + 16, 1025); },
         "no configuration block placeholder"},
        {"other resource name", [](std::vector<uint8_t>* s) { (*s)[kRsrc + 106] = 'N'; },
         "no configuration block placeholder"},
        {"two languages",
         [](std::vector<uint8_t>* s) { WriteLE16(s->data() + kRsrc + 64 + 14, 2); },
         "exactly one language"},
        {"data entry beyond the file",
         [](std::vector<uint8_t>* s) { WriteLE32(s->data() + kRsrc + 64 + 20, 0x7FFFFFF0); },
         "truncated resource data entry"},
        {"data outside the sections",
         [](std::vector<uint8_t>* s) { WriteLE32(s->data() + kRsrc + 88, 0x5000); },
         "lies outside the file"},
        {"file cut inside the data", [](std::vector<uint8_t>* s) { s->resize(0x300); },
         "lies outside the file"},
    };
    for (const Case& c : cases) {
        // A new stub for each case keeps one damage from hiding the next.
        std::vector<uint8_t> stub = MakeFakeStub();
        c.damage(&stub);
        ResourceLocation location;
        std::string error;
        EXPECT_FALSE(FindConfigResource(stub.data(), stub.size(), &location, &error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PackPeResource, FileExtentIsTheEndOfTheFurthestSectionFromTheHeadersAlone) {
    const std::vector<uint8_t> stub = MakeFakeStub();
    size_t extent = 0;
    std::string error;
    // The headers and the section table are enough; data behind the image
    // (records, a signature) does not count.
    ASSERT_TRUE(PeFileExtent(stub.data(), kRsrc, &extent, &error)) << error;
    // Only the first 0x200 bytes were passed in, yet the extent covers the whole stub: it is
    // computed from the section table, not from the length given.
    EXPECT_EQ(extent, stub.size());
    std::vector<uint8_t> longer = stub;
    longer.resize(stub.size() + 100, 0xAA);
    ASSERT_TRUE(PeFileExtent(longer.data(), longer.size(), &extent, &error)) << error;
    EXPECT_EQ(extent, stub.size());
    // The section table starts at 0x58 + 240 = 0x148 and its one entry of 40 bytes ends at 0x170,
    // so a cut at 0x150 falls inside that entry.
    EXPECT_FALSE(PeFileExtent(stub.data(), 0x150, &extent, &error));  // inside the table
    EXPECT_NE(error.find("truncated PE section table"), std::string::npos) << error;
}

TEST(PackPeResource, HeaderFactsComeFromTheHeadersAlone) {
    std::vector<uint8_t> stub = MakeFakeStub();
    // The certificate table is data directory 4, at 112 + 4 * 8 = 144 of the optional header; its
    // size follows at 148.
    WriteLE32(stub.data() + kOptional + 144, 0x5000);  // certificate table
    WriteLE32(stub.data() + kOptional + 148, 0x300);
    PeFacts facts;
    std::string error;
    // Up to the end of the optional header: the section table is not needed.
    ASSERT_TRUE(ReadPeFacts(stub.data(), kOptional + 240, &facts, &error)) << error;
    EXPECT_EQ(facts.machine, 0x8664);
    EXPECT_EQ(facts.checksumOffset, kOptional + 64);
    EXPECT_EQ(facts.certificateOffset, 0x5000u);
    EXPECT_EQ(facts.certificateSize, 0x300u);
    // With four data directories there is no certificate table.
    WriteLE32(stub.data() + kOptional + 108, 4);
    ASSERT_TRUE(ReadPeFacts(stub.data(), stub.size(), &facts, &error)) << error;
    // The bytes at 148 still hold 0x300 and facts still holds the earlier result, so the reader
    // must go by the directory count and reset the size.
    EXPECT_EQ(facts.certificateSize, 0u);
    EXPECT_FALSE(ReadPeFacts(stub.data(), kOptional + 100, &facts, &error));
    EXPECT_NE(error.find("truncated PE optional header"), std::string::npos) << error;
}

// The layout is read from a cut copy as from the whole file; only the
// resource section's rewrite needs the sections' bytes.
TEST(PackPeResource, OnlyTheResourceRewriteNeedsTheSectionsInsideTheFile) {
    std::vector<uint8_t> stub = MakeFakeStub();
    // The cut leaves the headers and the 422-byte block (0x280 to 0x426) whole but ends inside the
    // resource section.
    stub.resize(0x500);
    PeLayout layout;
    std::string error;
    ASSERT_TRUE(ReadPeLayout(stub, &layout, &error)) << error;
    ASSERT_EQ(layout.sections.size(), 1u);
    size_t index = 0;
    EXPECT_FALSE(FindResourceSection(stub, layout, &index, &error));
    EXPECT_NE(error.find("the section .rsrc runs past the end of the file"), std::string::npos)
        << error;
    // The refusal is about the old section, whatever the new content: a rewrite needs all of the
    // section's bytes to be there.
    EXPECT_FALSE(ReplaceResourceSection(&stub, std::vector<uint8_t>(16, 0), &error));
    EXPECT_NE(error.find("runs past the end of the file"), std::string::npos) << error;
}

}  // namespace
}  // namespace sfx::pack
