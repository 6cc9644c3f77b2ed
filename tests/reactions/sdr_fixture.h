/*
 * Runs the builder on a description, opens the result as an SdrFolder and gives out paths into it,
 * so that a test can read, add or delete files on disk.
 */
#pragma once
// A reaction base folder built at test time from a description, removed afterwards.
#include <unistd.h>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "reactions/sdr_folder.h"
#include "tools/sdr_builder.h"

namespace reactions::testing {

class SdrFixture {
public:
    explicit SdrFixture(std::string_view description, std::string_view name = "sdr") {
        static int serial = 0;
        // The process id separates test programs running side by side, the serial number the
        // fixtures within one program.
        root_ = std::filesystem::temp_directory_path() /
                ("reactions_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(root_);
        tools::buildSdrFolder(description, "fixture", root_ / std::string(name), {.drawPictures = false});
        sdr_ = std::make_unique<SdrFolder>(root_ / std::string(name));
    }
    ~SdrFixture() {
        // With an error_code a failed removal is not thrown; an exception leaving a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    SdrFixture(const SdrFixture&) = delete;
    SdrFixture& operator=(const SdrFixture&) = delete;

    const SdrFolder& sdr() const { return *sdr_; }
    // Relative to the base folder, which lies one level below root_.
    std::filesystem::path path(std::string_view relative) const { return sdr_->root() / std::string(relative); }
    // Writes a file below the folder as it stands (bytes unconverted).
    void write(std::string_view relative, std::string_view bytes) const {
        std::filesystem::create_directories(path(relative).parent_path());
        platform::writeFileAtomically(path(relative), std::as_bytes(std::span(bytes.data(), bytes.size())));
    }

private:
    std::filesystem::path root_;
    std::unique_ptr<SdrFolder> sdr_;
};

}  // namespace reactions::testing
