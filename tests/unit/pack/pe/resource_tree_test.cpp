// The resource tree: refused where Windows could not walk it, and read and
// written back on the stubs as built.
#include "unit/pack/identity_fixture.h"

#include "support/build_paths.h"

namespace sfx::pack {
namespace {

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
    const std::vector<uint8_t> good = WriteResourceTree(resources, 0x5000);
    std::vector<Resource> read;
    std::string error;
    ASSERT_TRUE(ParseResourceTree(good.data(), good.size(), 0x5000, &read, &error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].type.number, 3);  // sorted
    EXPECT_EQ(read[0].name.name, u"NAMED");
    EXPECT_EQ(read[1].data, (std::vector<uint8_t>{1, 2, 3}));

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
        std::vector<uint8_t> bad = good;
        WriteLE32(bad.data() + f.at, f.value);
        EXPECT_FALSE(ParseResourceTree(bad.data(), bad.size(), 0x5000, &read, &error)) << f.message;
        EXPECT_NE(error.find(f.message), std::string::npos) << error;
    }
    // A data entry pointing outside the section.
    EXPECT_FALSE(ParseResourceTree(good.data(), good.size(), 0x6000, &read, &error));
    EXPECT_NE(error.find("data lies outside"), std::string::npos) << error;
}


// The stubs as built: this build's own (Windows builds) and those of the
// win32 and win64 presets where they have been built.
std::vector<std::string> BuiltStubs() {
    std::vector<std::string> found;
#ifdef _WIN32
    found.push_back(test::StubPath());
#endif
    for (const char* relative : {"build/win32/sfxstub.exe", "build/win64/sfxstub.exe"}) {
        const std::string path = test::SourcePath(relative);
        if (std::find(found.begin(), found.end(), path) == found.end() && test::Exists(path)) {
            found.push_back(path);
        }
    }
    return found;
}

// Read, written, read again: the same resources (types, names, languages,
// code pages, data), and the written section reads back to the same bytes
// when written once more, so that packing a packed stub's tree changes
// nothing.
TEST(ResourceTreeTest, TheBuiltStubsTreesRoundTrip) {
    const std::vector<std::string> stubs = BuiltStubs();
    if (stubs.empty()) GTEST_SKIP() << "no stub built (win32 or win64 preset)";
    for (const std::string& path : stubs) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> image = ReadBytes(path);
        PeLayout layout;
        size_t k = 0;
        std::string error;
        ASSERT_TRUE(ReadPeLayout(image, &layout, &error) &&
                    FindResourceSection(image, layout, &k, &error))
            << error;
        const PeSection& s = layout.sections[k];
        const size_t size = std::min(s.rawSize, s.virtualSize);
        std::vector<Resource> original;
        ASSERT_TRUE(ParseResourceTree(image.data() + s.rawOffset, size, s.virtualAddress,
                                      &original, &error))
            << error;
        ASSERT_GE(original.size(), 4u);  // block, icons, version or manifest at least

        const std::vector<uint8_t> written = WriteResourceTree(original, s.virtualAddress);
        std::vector<Resource> again;
        ASSERT_TRUE(ParseResourceTree(written.data(), written.size(), s.virtualAddress, &again,
                                      &error))
            << error;
        ASSERT_EQ(again.size(), original.size());
        for (size_t i = 0; i < original.size(); ++i) {
            EXPECT_TRUE(again[i].type == original[i].type) << i;
            EXPECT_TRUE(again[i].name == original[i].name) << i;
            EXPECT_EQ(again[i].language, original[i].language) << i;
            EXPECT_EQ(again[i].codePage, original[i].codePage) << i;
            EXPECT_EQ(again[i].data, original[i].data) << i;
        }
        EXPECT_EQ(WriteResourceTree(again, s.virtualAddress), written);

        // The whole image with the tree written back: the configuration
        // block is found where the reader of installers looks for it.
        std::vector<uint8_t> rewritten = image;
        ASSERT_TRUE(ReplaceResourceSection(&rewritten, written, &error)) << error;
        ResourceLocation block;
        ASSERT_TRUE(FindConfigResource(rewritten.data(), rewritten.size(), &block, &error))
            << error;
        EXPECT_EQ(block.size, kConfigResourceSize);
    }
}

}  // namespace
}  // namespace sfx::pack
