// The resource tree reader against trees Windows could not walk.
#include "unit/pack/identity_fixture.h"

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


}  // namespace
}  // namespace sfx::pack
