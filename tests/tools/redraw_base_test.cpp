/*
 * Runs the redraw-base builder as a separate process on a fixture SD file, then builds the same
 * database in this process with fillRedrawBase. The two results must agree byte for byte. The
 * written file is then loaded back, so both the save and the load path are covered.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "geometry/inchi_binding.h"
#include "geometry/layout/clean_database.h"
#include "platform/stream.h"
#include "tests/tools/command.h"
#include "tools/redraw_base_builder.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixture = GEOMETRY_DATA "/redraw_base_fixture.sdf";

TEST(MakeRedrawBase, WritesTheDatabaseItsSdFileMakes) {
    geometry::installInChIBinding();
    ASSERT_TRUE(geometry::LoadInChILibrary()) << "the InChI library (libinchi1) is needed for these tests";
    const fs::path folder = fs::temp_directory_path() / ("make_redraw_base_test_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path written = folder / "redrawBase.bin";
    const auto outcome = tools::testing::run(std::string(MAKE_REDRAW_BASE) + " '" + kFixture + "' '" + written.string() + "'");
    EXPECT_EQ(outcome.status, 0) << outcome.said;
    EXPECT_NE(outcome.said.find("6 skeletons"), std::string::npos) << outcome.said;

    geometry::layout::TCleanDatabase expected;
    std::ifstream in(kFixture, std::ios::binary);
    // All eight records are read without a failure, yet the database holds six skeletons, so the
    // record count and the skeleton count must not be expected to match.
    const tools::RedrawBaseSummary summary = tools::fillRedrawBase(in, expected, false);
    EXPECT_EQ(summary.records, 8u);
    EXPECT_TRUE(summary.failures.empty());
    platform::MemoryStream bytes;
    expected.saveToStream(bytes);
    const std::vector<std::byte> file = platform::readWholeFile(written);
    // With both end iterators given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes.data().begin(), bytes.data().end()));

    geometry::layout::TCleanDatabase read;
    platform::FileStream stream(written, platform::FileStream::Mode::Read);
    read.loadFromStream(stream);
    EXPECT_EQ(read.recordCount(), 6);
    fs::remove_all(folder);
}

}  // namespace
