#pragma once
// Writes a reaction base folder ("SDR") from a compact text description: the base file, the name
// files, term lists, base information, bibliography and the picture files. Used by make-sdr, by
// the tests (fixtures built at test time) and for the sample data.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace tools {

// The description's format, as make-sdr's usage text shows it.
extern const std::string_view kSdrDescriptionFormat;

struct SdrBuildOptions {
    bool drawPictures = true;       // off: the base names its pictures but no picture file is written
    std::filesystem::path input{};  // when given, the description's file, which no written file may replace
};

// A fault of the description, at its line; the reactions before it were read.
struct SdrDescriptionError : platform::ParseError {
    SdrDescriptionError(const std::string& source, std::uint64_t line, const std::string& message, std::size_t reactionsBefore);
    std::size_t reactionsBefore;
};

struct SdrBuildSummary {
    std::size_t reactions = 0;
    std::size_t picturesNamed = 0;
    std::size_t picturesWritten = 0;
};

// Raises SdrDescriptionError naming the description line at fault, and then writes nothing; the
// base and its texts are renamed into place only when all of them (and the pictures) are
// written. UsageError when a file to write is options.input.
SdrBuildSummary buildSdrFolder(std::string_view description, const std::string& source, const std::filesystem::path& sdrFolder,
                               SdrBuildOptions options = {});

}  // namespace tools
