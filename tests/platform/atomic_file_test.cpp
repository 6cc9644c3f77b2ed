/*
 * Checks that a file is replaced as a whole or not at all. Each writer test puts an old file into
 * an empty folder, writes through AtomicFileWriter, and then looks at the target's content and the
 * number of entries in the folder. Only commit may change the target.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/errors.h"

namespace fs = std::filesystem;

namespace {
// Clears what an earlier run left behind, since the tests count folder entries. Each test passes
// its own name so that they do not share a folder.
fs::path freshFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / ("atomic_file_test_" + std::string(name));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeText(platform::Stream& out, const std::string& text) { out.writeExact(text.data(), text.size()); }
}  // namespace

TEST(AtomicFileWriter, ReplacesTheFileOnlyOnCommit) {
    const fs::path folder = freshFolder("commit");
    const fs::path target = folder / "base.bin";
    std::ofstream(target) << "old";
    {
        platform::AtomicFileWriter writer(target);
        writeText(writer.stream(), "new content");
        EXPECT_EQ(contentOf(target), "old");  // nothing visible before the rename
        writer.commit();
    }
    EXPECT_EQ(contentOf(target), "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left
}

TEST(AtomicFileWriter, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path folder = freshFolder("abandon");
    const fs::path target = folder / "base.bin";
    std::ofstream(target) << "old";
    try {
        platform::AtomicFileWriter writer(target);
        writeText(writer.stream(), "half");
        // Leaves the block before any commit, so the writer is destroyed during unwinding and has
        // to clean up there.
        throw std::runtime_error("failure while writing");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(AtomicFileWriter, AFolderThatCannotBeWrittenIsReported) {
    EXPECT_THROW(platform::writeFileAtomically("/nonexistent-folder/x.bin", {}), platform::EInOutError);
}
