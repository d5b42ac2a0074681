/*
 * Encodes a ConfigBlock into a resource image, decodes that into a second ConfigBlock and compares
 * the two. The stored bytes are also inspected directly, since a mistake made alike in both
 * directions would survive a round trip. HasKnownLayout is then tested apart, on a block where
 * nothing but the two leading words is ever set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "format/le32.h"

namespace sfx {
namespace {

TEST(ConfigBlock, EncodeDecodeRoundTripAndFieldsRestartAtIndexZero) {
    ConfigBlock in = {};
    in.PayloadOffset = 30000;
    in.RecordCount = 3;
    in.ExpectedFileSize = 123456;
    in.TotalChunks = 12;
    std::strcpy(in.Password, "geheim");
    std::strcpy(in.SetupCommand, "geheim.exe /q");
    std::strcpy(in.ProductTitle, "Mijn product");
    std::strcpy(in.PathPrefix, "C:\\SRC\\");
    uint8_t resource[kConfigResourceSize];
    EncodeConfigResource(in, resource);

    // The first word equals the offset at which the text checked below begins; HasKnownLayout
    // needs both words to be right.
    EXPECT_EQ(ReadLE32(resource), 404);
    EXPECT_EQ(ReadLE32(resource + 4), 6);
    EXPECT_TRUE(HasKnownLayout(resource));
    EXPECT_EQ(0, std::memcmp(resource + 404, "sfxpack format 6\0\0", 18));
    // Two fields with the same plain start have the same stored start.
    EXPECT_EQ(0, std::memcmp(resource + kOffPassword, resource + kOffSetupCommand, 6));

    ConfigBlock out;
    DecodeConfigBlock(resource, &out);
    EXPECT_EQ(out.PayloadOffset, 30000);
    EXPECT_EQ(out.RecordCount, 3);
    EXPECT_EQ(out.ExpectedFileSize, 123456);
    EXPECT_EQ(out.TotalChunks, 12);
    EXPECT_STREQ(out.Password, "geheim");
    EXPECT_STREQ(out.SetupCommand, "geheim.exe /q");
    EXPECT_STREQ(out.ProductTitle, "Mijn product");
    EXPECT_STREQ(out.PathPrefix, "C:\\SRC\\");
}

TEST(ConfigBlock, FullFieldsLoadWhole) {
    ConfigBlock in = {};
    // memset writes no terminator: the zeros from the initialiser end each string, here after 39
    // characters.
    std::memset(in.Password, 'p', 39);
    std::memset(in.SetupCommand, 's', 127);
    std::memset(in.ProductTitle, 't', 79);
    std::memset(in.PathPrefix, 'x', 127);
    uint8_t resource[kConfigResourceSize];
    EncodeConfigResource(in, resource);
    ConfigBlock out;
    DecodeConfigBlock(resource, &out);
    EXPECT_EQ(std::strlen(out.Password), 39u);
    EXPECT_EQ(std::strlen(out.SetupCommand), 127u);
    EXPECT_EQ(std::strlen(out.ProductTitle), 79u);
    EXPECT_EQ(std::strlen(out.PathPrefix), 127u);
}

TEST(ConfigBlock, UnknownLayouts) {
    uint8_t block[kConfigResourceSize] = {};
    EXPECT_FALSE(HasKnownLayout(block));
    WriteLE32(block, 404);
    // The first word is already right, so this refusal rests on the second being 5 and not 6.
    WriteLE32(block + 4, 5);
    EXPECT_FALSE(HasKnownLayout(block));
    WriteLE32(block + 4, 6);
    EXPECT_TRUE(HasKnownLayout(block));
}

}  // namespace
}  // namespace sfx
