// The resource tree: refused where Windows could not walk it, one resource
// looked up on its path alone, and read and written back on the stubs as
// built.
#include <algorithm>
#include <functional>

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


// A resource section of raw directories, for trees the writer never makes.
class RawTree {
public:
    // A directory of count numbered entries (ids from firstId) whose
    // OffsetToData is given by target(i); its offset in the section.
    template <typename Target>
    uint32_t Directory(size_t count, Target target, uint16_t firstId = 1) {
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.resize(bytes_.size() + 16 + count * 8, 0);
        WriteLE16(bytes_.data() + at + 14, static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i) {
            WriteLE32(bytes_.data() + at + 16 + i * 8, static_cast<uint32_t>(firstId + i));
            WriteLE32(bytes_.data() + at + 20 + i * 8, target(i));
        }
        return at;
    }
    // A data entry for four bytes of data behind it; its offset.
    uint32_t DataEntry(uint32_t rva) {
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.resize(bytes_.size() + 20, 0);
        WriteLE32(bytes_.data() + at, rva + at + 16);
        WriteLE32(bytes_.data() + at + 4, 4);
        return at;
    }
    void Patch(uint32_t at, uint32_t value) { WriteLE32(bytes_.data() + at, value); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

constexpr uint32_t kSub = 0x80000000u;

// Entries that share one directory below them multiply what the tree holds
// (n entries to one directory of n, to one of n: n^3 resources from a few
// KiB); the tree is refused instead. So are trees past the caps.
TEST(ResourceTreeTest, SharedDirectoriesAndTreesPastTheCapsAreRefused) {
    constexpr uint32_t kRva = 0x3000;
    // Root -> n types, all to one name directory -> n names, all to one
    // language directory -> n languages, all to one data entry.
    const auto shared = [](size_t n) {
        RawTree t;
        t.Directory(n, [](size_t) { return 0u; });  // the root, patched below
        const uint32_t names = t.Directory(n, [](size_t) { return 0u; });
        const uint32_t languages = t.Directory(n, [](size_t) { return 0u; }, 0);
        const uint32_t data = t.DataEntry(kRva);
        for (size_t i = 0; i < n; ++i) {
            t.Patch(static_cast<uint32_t>(20 + i * 8), kSub | names);
            t.Patch(static_cast<uint32_t>(names + 20 + i * 8), kSub | languages);
            t.Patch(static_cast<uint32_t>(languages + 20 + i * 8), data);
        }
        return t.bytes();
    };
    // One type, many names, each with its own language directory.
    const auto many = [](size_t n) {
        RawTree t;
        t.Directory(1, [](size_t) { return 0u; });
        const uint32_t names = t.Directory(n, [](size_t) { return 0u; });
        const uint32_t data = t.DataEntry(kRva);
        t.Patch(20, kSub | names);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t language = t.Directory(1, [&](size_t) { return data; }, 0);
            t.Patch(static_cast<uint32_t>(names + 20 + i * 8), kSub | language);
        }
        return t.bytes();
    };
    // A loop: the language directory's entry leads back to the root.
    const auto loop = [] {
        RawTree t;
        t.Directory(1, [](size_t) { return kSub | 0u; });
        return t.bytes();
    };
    const struct {
        const char* what;
        std::vector<uint8_t> section;
        const char* fault;  // null: read
        size_t resources;
    } cases[] = {
        {"one of each", shared(1), nullptr, 1},
        {"shared directories", shared(3), "reached twice", 0},
        {"shared directories, large", shared(200), "reached twice", 0},
        {"a loop", loop(), "reached twice", 0},
        {"4096 resources", many(4096), nullptr, 4096},
        {"4097 resources", many(4097), "more than 4096 resources", 0},
    };
    for (const auto& c : cases) {
        std::vector<Resource> resources;
        std::string error;
        const bool read = ParseResourceTree(c.section.data(), c.section.size(), kRva, &resources,
                                            &error);
        EXPECT_EQ(read, c.fault == nullptr) << c.what << ": " << error;
        if (c.fault != nullptr) {
            EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
        } else {
            EXPECT_EQ(resources.size(), c.resources) << c.what;
        }
    }
}

// The lookup of one resource walks only the path to it: a tree that the
// whole-tree read refuses for a fault elsewhere (an installer's stub part is
// anyone's to make) still yields the block, while a fault on the path is
// refused, with no offset read outside the bytes given.
TEST(ResourceTreeTest, TheLookupReadsOnlyThePathToItsResource) {
    constexpr uint32_t kRva = 0x5000;
    Resource icon;
    icon.type = ResourceId::Number(kRtIcon);
    icon.name = ResourceId::Number(1);
    icon.data = {1, 2};
    Resource block;
    block.type = ResourceId::Number(kConfigResourceType);
    block.name.isName = true;
    block.name.name = u"MYRESOURCE";
    block.codePage = 1252;
    block.data.assign(8, 7);
    const std::vector<uint8_t> good = WriteResourceTree({icon, block}, kRva);
    // Where the writer put the parts: the root's entries (the icon's type
    // first), the block's name directory, its data entry and its data.
    const auto at = [&](size_t offset) { return ReadLE32u(good.data() + offset); };
    constexpr size_t kIconType = 16;
    constexpr size_t kBlockType = 24;
    const uint32_t typeDir = at(kBlockType + 4) & ~kSub;
    const uint32_t nameDir = at(typeDir + 20) & ~kSub;
    const uint32_t dataEntry = at(nameDir + 20);
    const uint32_t iconData = at((at((at(kIconType + 4) & ~kSub) + 20) & ~kSub) + 20);

    const auto swapRoot = [](std::vector<uint8_t>* t) {
        std::swap_ranges(t->begin() + kIconType, t->begin() + kBlockType, t->begin() + kBlockType);
    };
    const auto put = [](size_t offset, uint32_t value) {
        return [=](std::vector<uint8_t>* t) { WriteLE32(t->data() + offset, value); };
    };
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> damage;
        size_t size;             // of the bytes given; 0: all
        const char* wholeFault;  // null: the whole tree reads; "": not checked
        ResourceLookup lookup;
    } cases[] = {
        {"as written", put(0, 0), 0, nullptr, ResourceLookup::Found},
        {"root entries out of order", swapRoot, 0, "not in ascending order",
         ResourceLookup::Found},
        {"another type's directory outside", put(kIconType + 4, kSub | 0xFFFF0), 0,
         "lies outside the resource section", ResourceLookup::Found},
        {"another type shares the block's directory", put(kIconType + 4, kSub | typeDir), 0,
         "reached twice", ResourceLookup::Found},
        {"another resource's data outside", put(iconData, kRva + 0x10000), 0,
         "data lies outside", ResourceLookup::Found},
        {"two languages", put(nameDir + 12, 2u << 16), 0, "", ResourceLookup::SeveralLanguages},
        {"no language", put(nameDir + 12, 0), 0, nullptr, ResourceLookup::Missing},
        {"data entry outside", put(nameDir + 20, 0xFFF0), 0, "",
         ResourceLookup::DataEntryOutside},
        {"language leads to a directory", put(nameDir + 20, kSub | nameDir), 0, "",
         ResourceLookup::Missing},
        {"type leads to data", put(kBlockType + 4, typeDir), 0, "", ResourceLookup::Missing},
        {"name outside", put(typeDir + 16, kSub | 0xFFFF0), 0, "", ResourceLookup::Missing},
        {"type named", put(kBlockType, kSub | 0), 0, "", ResourceLookup::Missing},
        {"bytes end inside the name directory", put(0, 0), nameDir + 8, "",
         ResourceLookup::Missing},
        // The writer puts the names behind the data entries.
        {"bytes end inside the data entries, before the names", put(0, 0), dataEntry + 8, "",
         ResourceLookup::Missing},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> tree = good;
        c.damage(&tree);
        // A copy of just the bytes given, so that the sanitizer sees any read
        // past them.
        const std::vector<uint8_t> given(tree.begin(),
                                         tree.begin() + (c.size != 0 ? c.size : tree.size()));
        std::vector<Resource> resources;
        std::string error;
        const bool whole = ParseResourceTree(given.data(), given.size(), kRva, &resources, &error);
        if (c.wholeFault == nullptr) {
            EXPECT_TRUE(whole) << c.what << ": " << error;
        } else if (*c.wholeFault != '\0') {
            EXPECT_FALSE(whole) << c.what;
            EXPECT_NE(error.find(c.wholeFault), std::string::npos) << c.what << ": " << error;
        }
        ResourceDataEntry entry;
        EXPECT_EQ(FindResourceEntry(given.data(), given.size(), kConfigResourceType,
                                    kConfigResourceName, &entry),
                  c.lookup)
            << c.what;
        if (c.lookup == ResourceLookup::Found) {
            EXPECT_EQ(entry.size, 8u) << c.what;
            EXPECT_EQ(entry.codePage, 1252u) << c.what;
            EXPECT_EQ(at(dataEntry), entry.rva) << c.what;
        }
    }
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
