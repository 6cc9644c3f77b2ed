#pragma once
// Writes a reaction base folder ("SDR") from a compact text description: the base file, the name
// files, term lists, base information, bibliography and the picture files. Used by make-sdr, by
// the tests (fixtures built at test time) and for the sample data.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tools {

// The description's format, as make-sdr's usage text shows it.
extern const std::string_view kSdrDescriptionFormat;

struct SdrBuildOptions {
    bool drawPictures = true;  // off: the base names its pictures but no picture file is written
};

struct SdrBuildSummary {
    std::size_t reactions = 0;
    std::size_t picturesNamed = 0;
    std::size_t picturesWritten = 0;
};

// Raises platform::ParseError naming the description line at fault; files are each written
// whole (atomically), and none is written when the description has a fault.
SdrBuildSummary buildSdrFolder(std::string_view description, const std::string& source,
                               const std::filesystem::path& sdrFolder, SdrBuildOptions options = {});

}  // namespace tools
