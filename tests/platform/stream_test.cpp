#include "platform/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/errors.h"

namespace {
std::string readText(platform::Stream& in, std::size_t n) {
    std::string text(n, '\0');
    text.resize(in.read(text.data(), n));
    return text;
}
}  // namespace

TEST(FileStream, KeepsPositionAndSizeAcrossMixedReadsWritesAndSeeks) {
    const auto path = std::filesystem::temp_directory_path() / "file_stream_test.bin";
    {
        platform::FileStream file(path, platform::FileStream::Mode::Create);
        file.writeExact("abcdef", 6);
        EXPECT_EQ(file.size(), 6u);
        file.seek(2);
        EXPECT_EQ(readText(file, 2), "cd");
        file.writeExact("XY", 2);  // a write right after a read, at the read's end
        EXPECT_EQ(file.position(), 6u);
        file.seek(1);
        EXPECT_EQ(readText(file, 10), "bcdXY");  // a short read stops at the end
        EXPECT_EQ(file.position(), 6u);
        EXPECT_EQ(file.remaining(), 0u);
        file.writeExact("gh", 2);
        EXPECT_EQ(file.size(), 8u);
    }
    platform::FileStream again(path, platform::FileStream::Mode::Read);
    EXPECT_EQ(again.size(), 8u);
    EXPECT_EQ(readText(again, 8), "abcdXYgh");
}

// A folder used to fail with a bare read error, a device to read as empty and a pipe to wait for a
// writer that never comes: each is refused at once, naming the path.
TEST(ReadWholeFile, TakesAPlainFileAndRefusesEverythingElse) {
    const auto folder = std::filesystem::temp_directory_path() / "read_whole_file_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        platform::FileStream file(folder / "plain.txt", platform::FileStream::Mode::Create);
        file.writeExact("C6H6\n", 5);
    }
    EXPECT_EQ(platform::readWholeTextFile(folder / "plain.txt"), "C6H6\n");
    EXPECT_EQ(platform::readWholeFile(folder / "plain.txt").size(), 5u);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    for (const std::filesystem::path& path : {folder, folder / "pipe", std::filesystem::path("/dev/zero"), folder / "missing"}) {
        SCOPED_TRACE(path.string());
        try {
            platform::readWholeTextFile(path);
            ADD_FAILURE() << "read";
        } catch (const platform::EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(folder);
}
