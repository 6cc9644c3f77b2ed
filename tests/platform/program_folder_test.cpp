/*
 * Tests how the program finds its own folder, files whatever the case of their names, and shared
 * libraries.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dynamic_library.h"

namespace fs = std::filesystem;

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramUnlessRedirected) {
    // Holds only while the test executable is built under this name.
    EXPECT_EQ(platform::programFileName().filename(), "platform_tests");
    const fs::path real = platform::programFolder();
    platform::setProgramFolder("/tmp/elsewhere");
    EXPECT_EQ(platform::programFolder(), "/tmp/elsewhere");
    // The redirection lasts until it is cleared, so an empty path must undo it before other tests
    // in the process ask.
    platform::setProgramFolder({});
    EXPECT_EQ(platform::programFolder(), real);
}

TEST(ProgramFolder, FindsNamesWithoutRegardToCase) {
    const fs::path folder = fs::temp_directory_path() / "find_ignoring_case_test";
    fs::remove_all(folder);
    fs::create_directories(folder / "SDR");
    std::ofstream(folder / "SDR" / "База.sdr") << "x";
    EXPECT_EQ(platform::findIgnoringCase(folder, "sdr"), folder / "SDR");
    // The result has the spelling found on disk, not the one asked for, and Cyrillic letters are
    // matched as well. A missing name or folder gives an empty path.
    EXPECT_EQ(platform::findIgnoringCase(folder / "SDR", "БАЗА.SDR"), folder / "SDR" / "База.sdr");
    EXPECT_TRUE(platform::findIgnoringCase(folder, "missing.txt").empty());
    EXPECT_TRUE(platform::findIgnoringCase(folder / "no-such-folder", "x").empty());
}

TEST(DynamicLibrary, AMissingLibraryIsReportedNotFatal) {
    EXPECT_EQ(platform::DynamicLibrary::open("libdefinitely-not-here.so"), nullptr);
    // Read before the next open(), so that the message belongs to this failure.
    EXPECT_NE(platform::DynamicLibrary::lastError().find("libdefinitely-not-here.so"), std::string::npos);
    const auto libc = platform::DynamicLibrary::open("libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(libc->symbol("strlen"), nullptr);
    EXPECT_EQ(libc->symbol("no_such_symbol_here"), nullptr);
}
