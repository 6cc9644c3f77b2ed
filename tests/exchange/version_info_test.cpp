#include "exchange/version_info.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionInfo, FillsTheStringsTheResourceHoldsAndLeavesTheOthersEmpty) {
    exchange::VersionResource resource;
    resource.strings = {{"FileVersion", "2.1.0.7"}, {"ProductVersion", "2.1"}};
    resource.fixedFileInfo[0] = 0xFEEF04BD;
    exchange::ReadOwnVersionInfo(&resource);
    const exchange::ProgramVersionInfo& info = exchange::programVersionInfo();
    EXPECT_EQ(info.FileVersion, "2.1.0.7");
    EXPECT_EQ(info.ProductVersion, "2.1");
    EXPECT_TRUE(info.Comments.empty() && info.CompanyName.empty() && info.LegalCopyright.empty());
    EXPECT_EQ(info.FixedFileInfo[0], 0xFEEF04BDu);
    EXPECT_EQ(exchange::QueryVersionString("ProductVersion"), "2.1");
    EXPECT_EQ(exchange::QueryVersionString("SpecialBuild"), "");

    exchange::ReadOwnVersionInfo(nullptr);
    EXPECT_TRUE(exchange::programVersionInfo().FileVersion.empty());
    EXPECT_EQ(exchange::programVersionInfo().FixedFileInfo[0], 0u);
}

}  // namespace
