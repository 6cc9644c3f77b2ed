#include "platform/stream.h"

#include <gtest/gtest.h>

#include <filesystem>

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
