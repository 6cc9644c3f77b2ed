// make-sdr's description text on arbitrary bytes: a fault is refused with a parse error naming its
// line, and a description that reads becomes a base whose records read back, one a reaction.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/scratch_folder.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "reactions/reaction_base.h"
#include "tools/sdr_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder("fuzz_sdr_description");
    const std::string_view description(reinterpret_cast<const char*>(data), size);
    std::filesystem::remove_all(folder.path() / "SDR");  // folders named by the last input go
    tools::SdrBuildSummary summary;
    try {
        summary = tools::buildSdrFolder(description, "fuzz.txt", folder.path() / "SDR", {.drawPictures = false});
    } catch (const platform::ParseError&) {
        return 0;
    }
    const std::vector<std::byte> base = platform::readWholeFile(folder.path() / "SDR" / "База.sdr");
    platform::MemoryStream stream(base);
    if (reactions::readReactionBase(stream, "fuzz").records.size() != summary.reactions) std::abort();
    return 0;
}
