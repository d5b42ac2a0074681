// The configuration block made of the settings and the payload's totals.
#include <gtest/gtest.h>

#include <string>

#include "pack/installer/settings.h"

namespace sfx::pack {
namespace {

TEST(PackConfigBlock, TotalsPastTheSignedLimitAreRefused) {
    ConfigBlock block;
    std::string error;
    InstallerSettings settings;
    EXPECT_TRUE(MakeConfigBlockFromTotals(settings, 1000, 1, kMaxInstallerSize, 1, &block, &error));
    EXPECT_EQ(block.ExpectedFileSize, 0x7FFFFFFF);
    EXPECT_FALSE(
        MakeConfigBlockFromTotals(settings, 1000, 1, kMaxInstallerSize + 1, 1, &block, &error));
    EXPECT_NE(error.find("2 GiB"), std::string::npos);
    EXPECT_FALSE(MakeConfigBlockFromTotals(settings, 1000, 0, 2000, 1, &block, &error));
}

}  // namespace
}  // namespace sfx::pack
