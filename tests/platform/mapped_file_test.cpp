#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reading ahead, pages touched or not, reaches no byte outside the file and changes none: every
// start and length (into the last, partial page, past the end, none at all) of a file two pages
// and a little long, and a stop already asked.
TEST(MappedFile, ReadingAheadStaysInsideTheFileAndChangesNothing) {
    const fs::path folder = fs::temp_directory_path() / "mapped_file_test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<char> written(2 * page + 100);
    for (std::size_t k = 0; k < written.size(); ++k) written[k] = static_cast<char>(k * 7 + 1);
    const fs::path path = folder / "pages.bin";
    std::ofstream(path, std::ios::binary).write(written.data(), static_cast<std::streamsize>(written.size()));

    const auto file = platform::MappedFile::open(path);
    const std::vector<std::size_t> offsets{0, 1, page - 1, page, 2 * page + 99, 2 * page + 100, 10 * page};
    const std::vector<std::size_t> lengths{0, 1, page, 2 * page + 100, std::size_t{1} << 30};
    std::stop_source asked;
    asked.request_stop();
    for (const bool touch : {false, true})
        for (const std::size_t offset : offsets)
            for (const std::size_t length : lengths) {
                file->readAhead(offset, length, {}, touch);
                file->readAhead(offset, length, asked.get_token(), touch);
            }
    ASSERT_EQ(file->bytes().size(), written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), reinterpret_cast<const char*>(file->bytes().data())));
}

}  // namespace
