/*
 * Checks how a version resource, a set of named strings plus fixed numbers, is read into one
 * record shared by the whole program. Each test builds a resource, passes it to ReadOwnVersionInfo
 * and looks at the result through programVersionInfo or, by name, QueryVersionString. Because that
 * record outlives a test, both tests end by reading a null resource, which empties it.
 */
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
    // A name the resource does not hold gives an empty string, not an error.
    EXPECT_EQ(exchange::QueryVersionString("SpecialBuild"), "");

    // Null must clear what the previous read left, strings and numbers alike.
    exchange::ReadOwnVersionInfo(nullptr);
    EXPECT_TRUE(exchange::programVersionInfo().FileVersion.empty());
    EXPECT_EQ(exchange::programVersionInfo().FixedFileInfo[0], 0u);
}

TEST(VersionInfo, AProgramsOwnTableCarriesTheBuildVersionInItsStringsAndFixedNumbers) {
    const exchange::VersionResource resource = exchange::ownVersionResource("Quorvex", "Structure search", "quorvex");
    exchange::ReadOwnVersionInfo(&resource);
    const exchange::ProgramVersionInfo& info = exchange::programVersionInfo();
    EXPECT_EQ(info.InternalName, "Quorvex");
    EXPECT_EQ(info.ProductName, "Quorvex");
    EXPECT_EQ(info.Comments, "Structure search");
    EXPECT_EQ(info.OriginalFilename, "quorvex");
    EXPECT_NE(info.LegalCopyright.find("Quorvex"), std::string::npos);
    EXPECT_EQ(info.ProductVersion, info.FileVersion);
    EXPECT_TRUE(info.SpecialBuild.empty() && info.PrivateBuild.empty());
    EXPECT_EQ(info.FixedFileInfo[0], 0xFEEF04BDu);
    // The numbers say what the text says: "major.minor.patch" against the high and low words.
    const std::uint32_t high = info.FixedFileInfo[2], low = info.FixedFileInfo[3];
    // Version 2.1.3 has high 0x00020001 and low 0x0003 in its upper half; low's bottom 16 bits are
    // not compared.
    const std::string fromNumbers =
        std::to_string(high >> 16) + '.' + std::to_string(high & 0xFFFF) + '.' + std::to_string(low >> 16);
    EXPECT_EQ(info.FileVersion, fromNumbers);
    // Needed separately, since text "0.0.0" and zero numbers would agree above.
    EXPECT_NE(high, 0u) << "a version of 0.0 means the build gave none";
    exchange::ReadOwnVersionInfo(nullptr);
}

}  // namespace
